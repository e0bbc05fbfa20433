// Editing and moving tasks, in pieces: the routines the edit, the move and
// the filing of a task share inside their transaction, and the committed
// changes without the rules that follow them (the rule runner carries out
// its actions through these and follows the events they raise itself).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/activity.hpp"
#include "core/model/automation.hpp"
#include "core/model/issue.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/model/issue_changes.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// What a task must still hold for a guarded edit to go ahead: the task as
// it stands and its column's name, read inside the edit's transaction so
// no other write can slip in between the look and the write.
using IssueCheck = std::function<bool(const Issue& current, std::string_view column_name)>;

// Column id to column name, over every team.
using StateNames = std::unordered_map<std::string, std::string>;
Result<StateNames> workflow_state_names(sqlite::Connection& conn);

// The name, or "a new status" when there is none.
std::string status_name_or_placeholder(const std::optional<std::string>& name);

// One activity per difference, in the order the timeline shows them.
std::vector<ActivityKind> issue_change_activities(const Issue& before, const Issue& after, const StateNames& names);

// Finished columns keep the first completion time (now when there is none);
// any other column clears it.
std::optional<Timestamp> completion_time(StateKind kind, const std::optional<Timestamp>& had, const Timestamp& now);

// The kind of a column of the team; NotFound "status" for a column that does
// not exist or belongs to another team, so a task never lands on another board.
Result<StateKind> require_team_state(sqlite::Connection& conn, std::string_view state_id, std::string_view team_id);

// A change committed, with the event it raises for the rules, if any.
struct TaskChange {
  Issue issue;  // as the change left it
  std::optional<Trigger> event;
};

// The edit (owner changed: ownerChanged) and the move (column changed:
// movedTo) up to their commit.
// `check`, when given, must hold on the task as it stands, else Conflict.
Result<TaskChange> commit_issue_patch(const Store& store, std::string_view id, std::string_view actor_id,
                                      const IssuePatch& patch, const IssueCheck* check = nullptr);
Result<TaskChange> commit_issue_move(const Store& store, std::string_view id, std::string_view actor_id,
                                     std::string_view state_id, std::optional<std::string_view> before,
                                     std::optional<std::string_view> after);

// Operations on the store handle, each taking its lock itself.
// An empty patch writes nothing; the rules run when the owner changed.
Result<Issue> update_issue(const Store& store, std::string_view id, std::string_view actor_id, const IssuePatch& patch);
// update_issue while `check` holds; Conflict with nothing written otherwise.
Result<Issue> update_issue_if(const Store& store, std::string_view id, std::string_view actor_id,
                              const IssuePatch& patch, const IssueCheck& check);
// Into a column of the task's team, after the task `before` and ahead of the
// task `after` (either optional, each a task of that column); the rules run
// when the column changed.
Result<Issue> move_issue(const Store& store, std::string_view id, std::string_view actor_id, std::string_view state_id,
                         std::optional<std::string_view> before, std::optional<std::string_view> after);
// What hangs on the task goes with it; its subtasks lose their parent.
Status delete_issue(const Store& store, std::string_view id);

}  // namespace wenlo
