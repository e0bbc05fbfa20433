/*
 * Turns the column kinds of a set of tasks into progress figures: one query yields a kind word per
 * task, and each word is parsed and added to the totals.
 */
#include "core/records/task_counts.hpp"

#include "core/base/try.hpp"
#include "core/store/query.hpp"

namespace wenlo {

// Kinds that are neither finished nor Started raise only the total.
void add_to_counts(TaskCounts& counts, StateKind kind) {
  ++counts.total;
  if (is_finished(kind)) ++counts.done;
  if (kind == StateKind::Started) ++counts.in_progress;
}

Result<TaskCounts> count_tasks_by_kind(const Store& store, std::string_view kinds_sql, std::string_view id) {
  auto words = TRY(
      with_connection(store, [&](sqlite::Connection& conn) { return query_all(conn, kinds_sql, text_column, id); }));
  TaskCounts counts;
  for (const std::string& word : words) add_to_counts(counts, TRY(parse_state_kind(word)));
  return counts;
}

Result<TaskCounts> count_open_tasks(const Store& store, std::string_view issue_column, std::string_view id) {
  // SQL cannot bind a column name, so it is joined into the text; the id stays bound as ?1.
  std::string sql = "SELECT s.kind FROM issues i JOIN workflow_states s ON s.id = i.state_id WHERE i.";
  sql.append(issue_column).append(" = ?1 AND i.archived_at IS NULL");
  return count_tasks_by_kind(store, sql, id);
}

}  // namespace wenlo
