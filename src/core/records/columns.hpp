// A team's board columns: the store's new-column record and the routines
// that other operations run on the locked connection inside their own
// transaction (a new team's default columns, reading one column).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/enums.hpp"
#include "core/model/workspace.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

class Store;

// A column to add, its kind already read from the caller's word.
struct NewBoardColumn {
  std::string team_id;
  std::string name;
  StateKind kind = StateKind::Unstarted;
  std::string color;
  std::string icon;                  // empty: the kind's own icon
  std::optional<std::string> after;  // the column to follow; none: after the last
};

// The name a column of this kind gets on a new board.
std::string_view default_column_name(StateKind kind);

// Later, To do, In progress, Done and Dropped, in board order; not journalled
// here (the team's creation journals them).
Result<std::vector<WorkflowState>> insert_default_columns(sqlite::Connection& conn, const Team& team);

// One column; no row is the engine's no-row failure.
Result<WorkflowState> query_workflow_state_by_id(sqlite::Connection& conn, std::string_view id);
// One column, or nullopt.
Result<std::optional<WorkflowState>> find_workflow_state(sqlite::Connection& conn, std::string_view id);
Result<bool> state_in_team_exists(sqlite::Connection& conn, std::string_view state_id, std::string_view team_id);
// Whether another column of the team has the name, letter case aside (ASCII).
Result<bool> state_name_taken(sqlite::Connection& conn, std::string_view team_id, std::string_view name,
                              std::string_view own_id);
// The column that receives the tasks of a column being deleted; Invalid
// when the column holds tasks and none was named.
Result<std::string> require_move_target(std::optional<std::string_view> target, std::string_view column_name,
                                        std::int64_t task_count);

// Operations on the store handle, each taking its lock itself.
// Board order (position, then id).
Result<std::vector<WorkflowState>> load_columns(const Store& store, std::string_view team_id);
Result<WorkflowState> create_column(const Store& store, const NewBoardColumn& column);
// Only the fields given change; answers the column read back.
Result<WorkflowState> update_column(const Store& store, std::string_view id, std::optional<std::string_view> name,
                                    std::optional<std::string_view> color, std::optional<std::string_view> icon,
                                    std::optional<StateKind> kind);
// Between the column `after` and the column `before`, either optional.
Result<WorkflowState> move_column(const Store& store, std::string_view id, std::optional<std::string_view> after,
                                  std::optional<std::string_view> before);
// A column holding tasks needs `move_to`, a column of the same board.
Status delete_column(const Store& store, std::string_view id, std::optional<std::string_view> move_to);

}  // namespace wenlo
