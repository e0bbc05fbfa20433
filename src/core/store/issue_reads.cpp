// Reads of tasks shared by the rest of the system: one statement each under
// the lock, no transaction.
#include "core/model/issue.hpp"
#include "core/store/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"

namespace wenlo {

namespace {

// Shared path of the list reads: the statement must take one parameter, ?1, filled by `id`, and
// return whole issues rows for row_to_issue. The archived filter and the ordering sit in the
// caller's text, so a new caller has to bring its own.
Result<std::vector<Issue>> open_issues_where(const Store& store, std::string_view sql, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) { return query_all(conn, sql, row_to_issue, id); });
}

}  // namespace

Result<Issue> Store::load_issue(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) { return query_issue_by_id(conn, id); });
}

Result<std::vector<Issue>> Store::load_team_issues(std::string_view team_id) const {
  return open_issues_where(
      *this, "SELECT * FROM issues WHERE team_id = ?1 AND archived_at IS NULL ORDER BY position, id", team_id);
}

Result<std::optional<Issue>> Store::find_team_issue(std::string_view team_id, std::int64_t number) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // Should several open tasks share the number, the one lowest by position, then id, is
    // returned; no match is an empty optional, not an error.
    return query_first(conn,
                       "SELECT * FROM issues WHERE team_id = ?1 AND number = ?2 AND archived_at IS NULL "
                       "ORDER BY position, id LIMIT 1",
                       row_to_issue, team_id, number);
  });
}

// With no titles this asks whether the team has an open task at all.
Result<bool> Store::team_has_open_issue_besides(std::string_view team_id,
                                                std::span<const std::string_view> titles) const {
  std::string sql = "SELECT EXISTS (SELECT 1 FROM issues WHERE team_id = ?1 AND archived_at IS NULL";
  // Numbering starts at ?2 because ?1 is the team: two titles add " AND title <> ?2 AND title <>
  // ?3". Titles are bound, never pasted into the text, and the bind loop below must use the same
  // offset.
  for (std::size_t i = 0; i < titles.size(); ++i) sql += " AND title <> ?" + std::to_string(i + 2);
  sql += ")";
  return with_connection(*this, [&](sqlite::Connection& conn) -> Result<bool> {
    auto st = TRY(conn.prepare_cached(sql));
    TRY(st.bind(1, team_id));
    for (std::size_t i = 0; i < titles.size(); ++i) TRY(st.bind(static_cast<int>(i + 2), titles[i]));
    auto found = TRY(st.first(integer_column));
    // EXISTS yields one row holding 0 or 1, so the value decides, not the row's presence.
    return found && *found != 0;
  });
}

Result<std::vector<Issue>> Store::load_project_issues(std::string_view project_id) const {
  return open_issues_where(
      *this, "SELECT * FROM issues WHERE project_id = ?1 AND archived_at IS NULL ORDER BY position, id", project_id);
}

// Direct children only; deeper levels take a further call per child.
Result<std::vector<Issue>> Store::load_subtasks(std::string_view parent_id) const {
  return open_issues_where(
      *this, "SELECT * FROM issues WHERE parent_id = ?1 AND archived_at IS NULL ORDER BY position, id", parent_id);
}

}  // namespace wenlo
