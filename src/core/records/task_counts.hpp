// Progress of a project, a milestone or a goal: its open tasks counted by
// the kind of their column.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/enums.hpp"
#include "core/model/planning.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// One task of a column of this kind.
void add_to_counts(TaskCounts& counts, StateKind kind);

// Counts the rows of `kinds_sql`, whose first column is a task's column
// kind (?1 the id), under the store's lock; an unknown kind word fails the
// whole count.
Result<TaskCounts> count_tasks_by_kind(const Store& store, std::string_view kinds_sql, std::string_view id);

// Counts the tasks not archived whose `issue_column` (a column of issues
// the code names, never input) holds the id.
Result<TaskCounts> count_open_tasks(const Store& store, std::string_view issue_column, std::string_view id);

}  // namespace wenlo
