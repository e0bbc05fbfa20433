// One mapper per record: a row of a query into the record, or the row-read
// failure of the first column that cannot be read.
#pragma once

#include "core/base/core_error.hpp"
#include "core/model/workspace.hpp"
#include "core/store/sqlite.hpp"

namespace wenlo {

// By column name.
Result<Workspace> row_to_workspace(const sqlite::Row& row);
Result<User> row_to_user(const sqlite::Row& row);
Result<Team> row_to_team(const sqlite::Row& row);
Result<WorkflowState> row_to_workflow_state(const sqlite::Row& row);

}  // namespace wenlo
