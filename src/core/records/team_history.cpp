// What a team's insights are computed from. Each part is its own read: a
// change made between them may show in one part and not in another.
#include "core/records/team_history.hpp"

#include "core/base/try.hpp"
#include "core/model/workspace.hpp"
#include "core/records/columns.hpp"
#include "core/records/cycles.hpp"
#include "core/records/search_corpus.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"

namespace wenlo {

Result<TeamHistory> load_team_history(const Store& store, std::string_view team_id) {
  TeamHistory h;
  h.issues = TRY(load_all(store, "SELECT * FROM issues WHERE team_id = ?1", row_to_issue, team_id));
  h.columns = TRY(load_columns(store, team_id));
  for (const WorkflowState& column : h.columns) h.state_kinds[column.id] = column.kind;
  h.activities = TRY(load_all(store,
                              "SELECT a.* FROM activities a JOIN issues i ON i.id = a.issue_id WHERE i.team_id = ?1 "
                              "ORDER BY a.created_at, a.id",
                              row_to_activity, team_id));
  h.cycles = TRY(load_cycles(store, team_id));
  for (const Cycle& c : h.cycles) h.cycle_done[c.id] = TRY(cycle_summary(store, c.id)).done;
  return h;
}

}  // namespace wenlo
