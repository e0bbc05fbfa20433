// The order of a view's tasks: the sort key, then the direction, then the id
// (never reversed) to settle ties.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/issue.hpp"
#include "core/model/view.hpp"

namespace wenlo {

// A task's sort key, made once per task before sorting.
struct TaskKey {
  const Issue* task = nullptr;
  std::string_view text;   // manual: the position; title: the title, lower-cased
  bool fold_ascii = false;  // `text` is an ASCII title still to be lower-cased while comparing
  bool missing = false;     // no due date or no estimate
  std::int64_t major = 0;
  std::uint32_t minor = 0;
};

// `lowered` holds lower-cased non-ASCII titles that keys point into; reserve
// room for every key first so that those views stay valid.
TaskKey make_task_key(SortBy sort_by, const Issue& task, std::vector<std::string>& lowered);

std::strong_ordering compare_task_keys(const ViewSpec& spec, const TaskKey& a, const TaskKey& b);

// A stable sort of `keys` into view order.
void sort_task_keys(const ViewSpec& spec, std::vector<TaskKey>& keys);

std::strong_ordering compare_view_tasks(const ViewSpec& spec, const Issue& a, const Issue& b);

}  // namespace wenlo
