// Window labels of notes, and the register of which window shows which note.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace wenlo::sticky {

// "sticky", else "sticky-2" … "sticky-999", else "sticky-" and eight hex
// digits of a new UUID. `taken` says whether a window has the label.
std::string choose_label(const std::function<bool(std::string_view)>& taken,
                         const std::function<std::string()>& new_uuid);

// Label → note id, behind its own lock; each call holds it only for itself.
class Register {
 public:
  std::optional<std::string> label_for(std::string_view sticky_id) const;
  std::optional<std::string> note_in(std::string_view label) const;
  void add(std::string label, std::string sticky_id);
  void remove(std::string_view label);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> ids_;
};

}  // namespace wenlo::sticky
