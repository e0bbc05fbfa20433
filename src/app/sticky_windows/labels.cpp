/*
 * Picks free window labels and keeps a locked map from label to note id, readable both ways.
 */
#include "app/sticky_windows/labels.hpp"

#include <algorithm>

namespace wenlo::sticky {

std::string choose_label(const std::function<bool(std::string_view)>& taken,
                         const std::function<std::string()>& new_uuid) {
  // With "sticky" and "sticky-2" taken, the loop stops at "sticky-3".
  if (!taken("sticky")) return "sticky";
  for (int n = 2; n <= 999; ++n) {
    std::string label = "sticky-" + std::to_string(n);
    if (!taken(label)) return label;
  }
  return "sticky-" + new_uuid().substr(0, 8);
}

std::optional<std::string> Register::label_for(std::string_view sticky_id) const {
  std::lock_guard lock(mutex_);
  // The map is keyed by label, so finding a note id means a scan, and the first match in label
  // order wins.
  auto found = std::ranges::find_if(ids_, [&](const auto& entry) { return entry.second == sticky_id; });
  if (found == ids_.end()) return std::nullopt;
  // A copy, so the caller's string outlives the lock.
  return found->first;
}

std::optional<std::string> Register::note_in(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto found = ids_.find(label);
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

void Register::add(std::string label, std::string sticky_id) {
  std::lock_guard lock(mutex_);
  ids_.insert_or_assign(std::move(label), std::move(sticky_id));
}

void Register::remove(std::string_view label) {
  std::lock_guard lock(mutex_);
  // Erased by iterator, so the lookup needs no temporary string.
  if (auto found = ids_.find(label); found != ids_.end()) ids_.erase(found);
}

}  // namespace wenlo::sticky
