// Reads of tasks shared by the rest of the system: one statement each under
// the lock, no transaction.
#include "core/records/issue_reads.hpp"

#include "core/model/issue.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"

namespace wenlo {

namespace {

// `sql` must take the id as ?1 and carry its own archived_at filter and order; nothing is added
// here. An unknown id gives an empty list, the same as one without open tasks.
Result<std::vector<Issue>> open_issues_where(const Store& store, std::string_view sql, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) { return query_all(conn, sql, row_to_issue, id); });
}

}  // namespace

Result<Issue> load_issue(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) { return query_issue_by_id(conn, id); });
}

Result<std::vector<Issue>> load_team_issues(const Store& store, std::string_view team_id) {
  return open_issues_where(
      store, "SELECT * FROM issues WHERE team_id = ?1 AND archived_at IS NULL ORDER BY position, id", team_id);
}

// Should several open tasks share the number, the one first in board order is answered.
Result<std::optional<Issue>> find_team_issue(const Store& store, std::string_view team_id, std::int64_t number) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return query_first(conn,
                       "SELECT * FROM issues WHERE team_id = ?1 AND number = ?2 AND archived_at IS NULL "
                       "ORDER BY position, id LIMIT 1",
                       row_to_issue, team_id, number);
  });
}

Result<bool> team_has_open_issue_besides(const Store& store, std::string_view team_id,
                                         std::span<const std::string_view> titles) {
  std::string sql = "SELECT EXISTS (SELECT 1 FROM issues WHERE team_id = ?1 AND archived_at IS NULL";
  // ?1 is the team, so titles start at ?2: two titles append " AND title <> ?2 AND title <> ?3".
  // Only placeholder numbers enter the SQL text, which therefore depends on how many titles there
  // are and not on their wording. With no titles, one open task is enough for true.
  for (std::size_t i = 0; i < titles.size(); ++i) sql += " AND title <> ?" + std::to_string(i + 2);
  sql += ")";
  return with_connection(store, [&](sqlite::Connection& conn) -> Result<bool> {
    auto st = TRY(conn.prepare_cached(sql));
    TRY(st.bind(1, team_id));
    // The same offset as in the text built above; the two must change together.
    for (std::size_t i = 0; i < titles.size(); ++i) TRY(st.bind(static_cast<int>(i + 2), titles[i]));
    // EXISTS yields a row holding 0 or 1 either way, so the value decides the answer, not the
    // presence of a row.
    auto found = TRY(st.first(integer_column));
    return found && *found != 0;
  });
}

Result<std::vector<Issue>> load_project_issues(const Store& store, std::string_view project_id) {
  return open_issues_where(
      store, "SELECT * FROM issues WHERE project_id = ?1 AND archived_at IS NULL ORDER BY position, id", project_id);
}

// Direct children only; the subtasks of a subtask are not followed.
Result<std::vector<Issue>> load_subtasks(const Store& store, std::string_view parent_id) {
  return open_issues_where(
      store, "SELECT * FROM issues WHERE parent_id = ?1 AND archived_at IS NULL ORDER BY position, id", parent_id);
}

}  // namespace wenlo
