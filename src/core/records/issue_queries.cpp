/*
 * Answers small questions about teams, columns and tasks with one SELECT each, on the connection
 * the caller passes in, so a read belongs to whatever transaction is open there. query_first maps
 * the first row, if there is one, through a column reader. Some functions hand that optional
 * straight back, so the caller decides what a missing row means; the others pass it through
 * require_row, which swaps an absent row for a NotFound naming the kind and id, or for the
 * engine's no-row failure.
 */
#include "core/records/issue_queries.hpp"

#include "core/base/try.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store_errors.hpp"

namespace wenlo {

namespace {

// A word parse_state_kind does not know becomes a row error, so a bad value in the table fails the
// read instead of passing for some default kind.
Result<StateKind> state_kind_column(const sqlite::Row& r) {
  auto word = TRY(r.text(0));
  auto kind = parse_state_kind(word);
  if (!kind) return fail(sqlite::row_error(kind.error()));
  return *kind;
}

}  // namespace

Result<std::string> require_team_workspace(sqlite::Connection& conn, std::string_view team_id) {
  return require_row(query_team_workspace(conn, team_id), not_found_error("team", team_id));
}

Result<std::string> require_issue_workspace(sqlite::Connection& conn, std::string_view issue_id) {
  return require_row(query_first(conn, "SELECT workspace_id FROM issues WHERE id = ?1", text_column, issue_id),
                  not_found_error("task", issue_id));
}

Result<Issue> query_issue_by_id(sqlite::Connection& conn, std::string_view issue_id) {
  return require_row(query_first(conn, "SELECT * FROM issues WHERE id = ?1", row_to_issue, issue_id),
                  not_found_error("task", issue_id));
}

Result<std::optional<sqlite::Bytes>> query_description_state(sqlite::Connection& conn, std::string_view issue_id) {
  // The NULL test is selected as its own column and read first, which keeps a NULL description
  // apart from a stored blob of zero bytes: the first gives nullopt, the second an optional
  // holding empty bytes.
  auto read = [](const sqlite::Row& r) -> Result<std::optional<sqlite::Bytes>> {
    auto is_null = TRY(r.flag(0));
    if (is_null) return std::optional<sqlite::Bytes>();
    auto bytes = TRY(r.blob(1));
    return std::optional<sqlite::Bytes>(std::move(bytes));
  };
  return require_row(query_first(conn, "SELECT description_state IS NULL, description_state FROM issues WHERE id = ?1",
                              read, issue_id),
                  sqlite::no_rows_error());
}

// Two optionals are nested here: require_row strips the outer one (no such task, an error), and
// the inner one (a NULL completed_at) reaches the caller.
Result<std::optional<Timestamp>> query_completed_at(sqlite::Connection& conn, std::string_view issue_id) {
  auto read = [](const sqlite::Row& r) { return read_optional_timestamp_column(r, 0); };
  return require_row(query_first(conn, "SELECT completed_at FROM issues WHERE id = ?1", read, issue_id),
                  sqlite::no_rows_error());
}

// Only reads the counter. Until the caller advances it, a second call answers the same number.
Result<std::int64_t> query_next_issue_number(sqlite::Connection& conn, std::string_view team_id) {
  return require_row(query_first(conn, "SELECT next_issue_number FROM teams WHERE id = ?1", integer_column, team_id),
                  not_found_error("team", team_id));
}

// The id breaks ties between columns of equal position, so repeated calls pick the same one.
Result<std::optional<std::string>> query_first_unstarted_state(sqlite::Connection& conn, std::string_view team_id) {
  return query_first(conn,
                     "SELECT id FROM workflow_states WHERE team_id = ?1 AND kind = 'unstarted' "
                     "ORDER BY position, id LIMIT 1",
                     text_column, team_id);
}

// Leaving a task out matters when it already sits in the column: with tasks at a, b and c, leaving
// out the one at c answers b. A column with no other open task answers nullopt.
Result<std::optional<std::string>> query_last_position_in_state(sqlite::Connection& conn, std::string_view state_id,
                                                                std::string_view except_id) {
  return query_first(conn,
                     "SELECT position FROM issues WHERE state_id = ?1 AND archived_at IS NULL AND id <> ?2 "
                     "ORDER BY position DESC, id DESC LIMIT 1",
                     text_column, state_id, except_id);
}

Result<StateKind> query_state_kind(sqlite::Connection& conn, std::string_view state_id) {
  return require_row(query_first(conn, "SELECT kind FROM workflow_states WHERE id = ?1", state_kind_column, state_id),
                  not_found_error("status", state_id));
}

Result<std::optional<std::string>> query_team_workspace(sqlite::Connection& conn, std::string_view team_id) {
  return query_first(conn, "SELECT workspace_id FROM teams WHERE id = ?1", text_column, team_id);
}

// A column of another team and a column that does not exist both answer nullopt.
Result<std::optional<std::string>> query_state_position_in_team(sqlite::Connection& conn, std::string_view state_id,
                                                                std::string_view team_id) {
  return query_first(conn, "SELECT position FROM workflow_states WHERE id = ?1 AND team_id = ?2", text_column,
                     state_id, team_id);
}

// The comparison is strict, so the column at `position` and those sharing it are skipped: with a,
// c and f, c answers f, and f answers nullopt.
Result<std::optional<std::string>> query_next_state_position(sqlite::Connection& conn, std::string_view team_id,
                                                             std::string_view position) {
  return query_first(conn,
                     "SELECT position FROM workflow_states WHERE team_id = ?1 AND position > ?2 "
                     "ORDER BY position LIMIT 1",
                     text_column, team_id, position);
}

Result<std::optional<std::string>> query_last_state_position(sqlite::Connection& conn, std::string_view team_id) {
  return query_first(conn, "SELECT position FROM workflow_states WHERE team_id = ?1 ORDER BY position DESC LIMIT 1",
                     text_column, team_id);
}

// An aggregate without GROUP BY yields one row even when nothing matches, so an unknown column
// counts as 0 and is not reported as missing.
Result<std::int64_t> count_issues_in_state(sqlite::Connection& conn, std::string_view state_id) {
  return require_row(query_first(conn, "SELECT count(*) FROM issues WHERE state_id = ?1", integer_column, state_id),
                  sqlite::no_rows_error());
}

Result<std::optional<std::string>> query_text_with_sql(sqlite::Connection& conn, std::string_view sql,
                                                       std::string_view param) {
  return require_row(query_first(conn, sql, optional_text_column, param), sqlite::no_rows_error());
}

}  // namespace wenlo
