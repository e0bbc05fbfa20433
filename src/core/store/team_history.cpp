// What a team's insights are computed from. Each part is its own read: a
// change made between them may show in one part and not in another.
#include "core/base/try.hpp"
#include "core/model/workspace.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/search_corpus.hpp"
#include "core/store/store.hpp"

namespace wenlo {

Result<TeamHistory> Store::load_team_history(std::string_view team_id) const {
  TeamHistory h;
  h.issues = TRY(with_connection(*this, [&](sqlite::Connection& conn) {
    return query_all(conn, "SELECT * FROM issues WHERE team_id = ?1", row_to_issue, team_id);
  }));
  h.columns = TRY(load_columns(team_id));
  for (const WorkflowState& column : h.columns) h.state_kinds[column.id] = column.kind;
  h.activities = TRY(with_connection(*this, [&](sqlite::Connection& conn) {
    return query_all(conn,
                     "SELECT a.* FROM activities a JOIN issues i ON i.id = a.issue_id WHERE i.team_id = ?1 "
                     "ORDER BY a.created_at, a.id",
                     row_to_activity, team_id);
  }));
  h.cycles = TRY(load_cycles(team_id));
  for (const Cycle& c : h.cycles) h.cycle_done[c.id] = TRY(cycle_summary(c.id)).done;
  return h;
}

}  // namespace wenlo
