// The one-row reads that task, column, cycle, time and attachment operations
// run inside their own lock and transaction; they see the caller's
// uncommitted writes. Where a missing row means something to every caller it
// is answered here (NotFound); elsewhere it is nullopt, for the caller to read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/enums.hpp"
#include "core/model/issue.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

// The workspace of a team (NotFound "team") or of a task (NotFound "task").
Result<std::string> require_team_workspace(sqlite::Connection& conn, std::string_view team_id);
Result<std::string> require_issue_workspace(sqlite::Connection& conn, std::string_view issue_id);

// The whole task; NotFound "task".
Result<Issue> query_issue_by_id(sqlite::Connection& conn, std::string_view issue_id);
// The description's text document, nullopt when it has none; no such task fails.
Result<std::optional<sqlite::Bytes>> query_description_state(sqlite::Connection& conn, std::string_view issue_id);
// nullopt while the task is not finished; no such task fails.
Result<std::optional<Timestamp>> query_completed_at(sqlite::Connection& conn, std::string_view issue_id);
// The team's counter of task numbers; NotFound "team".
Result<std::int64_t> query_next_issue_number(sqlite::Connection& conn, std::string_view team_id);
// The team's first column of kind unstarted in board order.
Result<std::optional<std::string>> query_first_unstarted_state(sqlite::Connection& conn, std::string_view team_id);
// The highest position among the column's open tasks, leaving out the task
// `except_id` when given (no task's id is empty).
Result<std::optional<std::string>> query_last_position_in_state(sqlite::Connection& conn, std::string_view state_id,
                                                                std::string_view except_id = {});
// NotFound "status".
Result<StateKind> query_state_kind(sqlite::Connection& conn, std::string_view state_id);
Result<std::optional<std::string>> query_team_workspace(sqlite::Connection& conn, std::string_view team_id);
// The position of a column that belongs to the given team.
Result<std::optional<std::string>> query_state_position_in_team(sqlite::Connection& conn, std::string_view state_id,
                                                                std::string_view team_id);
// The lowest column position of the team above `position`.
Result<std::optional<std::string>> query_next_state_position(sqlite::Connection& conn, std::string_view team_id,
                                                             std::string_view position);
// The team's highest column position.
Result<std::optional<std::string>> query_last_state_position(sqlite::Connection& conn, std::string_view team_id);
// Every task in the column, archived ones included.
Result<std::int64_t> count_issues_in_state(sqlite::Connection& conn, std::string_view state_id);
// The first column of the first row of a statement the caller wrote, taking
// one text parameter: nullopt for NULL, the engine's no-row failure for no row.
Result<std::optional<std::string>> query_text_with_sql(sqlite::Connection& conn, std::string_view sql,
                                                       std::string_view param);

}  // namespace wenlo
