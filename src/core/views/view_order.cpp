/*
 * Turns tasks into small sort keys and compares those, so that costly work such as lower-casing a
 * title happens once per task and not once per comparison. make_task_key fills the fields that the
 * chosen sort reads, primary_order compares them, and compare_task_keys adds direction and
 * tie-break. Keys point into their tasks and into `lowered`, so both must outlive them.
 */
#include "core/views/view_order.hpp"

#include <algorithm>

#include "core/util/unicode.hpp"

namespace wenlo {
namespace {

// Unsigned, so UTF-8 bytes above 0x7F sort after ASCII, as string_view's own comparison has it.
unsigned char folded(char ch, bool fold) {
  const auto byte = static_cast<unsigned char>(ch);
  return fold && byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Byte-wise, a shorter prefix first; each side lower-cased on the fly when asked.
std::strong_ordering compare_text(const TaskKey& a, const TaskKey& b) {
  // Neither side needs folding, so the library comparison gives the same order faster.
  if (!a.fold_ascii && !b.fold_ascii) return a.text.compare(b.text) <=> 0;
  const std::size_t common = std::min(a.text.size(), b.text.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = folded(a.text[i], a.fold_ascii);
    const auto y = folded(b.text[i], b.fold_ascii);
    if (x != y) return x <=> y;
  }
  return a.text.size() <=> b.text.size();
}

// Undated and unestimated tasks after the others, in ascending order.
std::strong_ordering compare_number(const TaskKey& a, const TaskKey& b) {
  // False sorts before true; the numbers of a missing key are not looked at unless both are
  // missing.
  if (a.missing != b.missing) return a.missing <=> b.missing;
  if (auto order = a.major <=> b.major; order != 0) return order;
  return a.minor <=> b.minor;
}

std::strong_ordering primary_order(SortBy sort_by, const TaskKey& a, const TaskKey& b) {
  switch (sort_by) {
    case SortBy::Manual:
      if (auto order = compare_text(a, b); order != 0) return order;
      return a.task->id.compare(b.task->id) <=> 0;
    case SortBy::Title:
      return compare_text(a, b);
    case SortBy::Updated:  // the most recently changed first
      return compare_number(b, a);
    default:
      return compare_number(a, b);
  }
}

void set_instant(TaskKey& key, const std::optional<Timestamp>& instant) {
  key.missing = !instant;
  if (instant) {
    key.major = instant->seconds();
    key.minor = instant->nanos();
  }
}

}  // namespace

TaskKey make_task_key(SortBy sort_by, const Issue& task, std::vector<std::string>& lowered) {
  TaskKey key{.task = &task};
  switch (sort_by) {
    case SortBy::Manual:
      key.text = task.position;
      break;
    case SortBy::Priority:  // urgent first
      // Distance below Urgent: Urgent itself gets 0 and sorts first when ascending.
      key.major = static_cast<std::int64_t>(Priority::Urgent) - static_cast<std::int64_t>(task.priority);
      break;
    case SortBy::DueDate:
      set_instant(key, task.due_date);
      break;
    case SortBy::Created:
      set_instant(key, task.created_at);
      break;
    case SortBy::Updated:
      set_instant(key, task.updated_at);
      break;
    case SortBy::Title:
      // An ASCII title is viewed in place and folded during comparison, which saves a string per
      // task.
      if (is_ascii(task.title)) {
        key.text = task.title;
        key.fold_ascii = true;
      } else {
        key.text = lowered.emplace_back(to_lower(task.title));
      }
      break;
    case SortBy::Estimate:
      key.missing = !task.estimate;
      key.major = task.estimate.value_or(0);
      break;
  }
  return key;
}

std::strong_ordering compare_task_keys(const ViewSpec& spec, const TaskKey& a, const TaskKey& b) {
  auto order = primary_order(spec.sort_by, a, b);
  // Comparing 0 with an ordering swaps less and greater and leaves equal alone.
  if (spec.sort_direction == SortDirection::Descending) order = 0 <=> order;
  if (order != 0) return order;
  // Reached after the flip, so tasks with equal titles or dates keep ascending ids in both
  // directions.
  return a.task->id.compare(b.task->id) <=> 0;
}

void sort_task_keys(const ViewSpec& spec, std::vector<TaskKey>& keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [&](const TaskKey& a, const TaskKey& b) { return compare_task_keys(spec, a, b) < 0; });
}

std::strong_ordering compare_view_tasks(const ViewSpec& spec, const Issue& a, const Issue& b) {
  std::vector<std::string> lowered;
  // Two titles at most; without the room, a second string could move the first and leave its key's
  // view dangling.
  lowered.reserve(2);
  return compare_task_keys(spec, make_task_key(spec.sort_by, a, lowered), make_task_key(spec.sort_by, b, lowered));
}

}  // namespace wenlo
