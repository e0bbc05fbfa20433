/*
 * Gathers stored rows and hands them to the insight calculations, which get their rows and the
 * time as arguments. Both functions read the clock once at the start, so all figures of one answer
 * agree on what now is. A failed load ends the call, except for the user names looked up last.
 */
#include "core/records/columns.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/team_history.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "ops/insights_ops.hpp"

#include "core/base/try.hpp"
#include "core/insights/insights.hpp"
#include "core/model/workspace.hpp"
#include "core/records/search_corpus.hpp"
#include "core/store/store.hpp"

namespace wenlo {

Result<Insights> team_insights(const OpsContext& ctx, std::string_view team_id) {
  const Timestamp now = ctx.now();
  TeamHistory h = TRY(load_team_history(ctx.store, team_id));
  // Derived once from activities and columns, then shared by the burndown and the cycle time.
  TaskStateHistory moves = task_state_history(h.activities, h.columns);

  Insights out;
  // With no chosen cycle, the burndown and the cycle name keep their defaults while the other
  // figures are still worked out.
  if (const Cycle* cycle = chosen_cycle(h.cycles, now)) {
    out.burndown = burndown_points(h.issues, *cycle, moves, now);
    out.cycle_name = cycle_display_name(*cycle);
  }
  out.pace = velocity_summary(h.cycles, h.cycle_done, now);
  out.cycle_time = cycle_time_stats(moves, now);
  out.workload = workload_summary(h.issues, h.state_kinds, now);
  for (const PersonLoad& person : out.workload.people) {
    // A person whose user cannot be read is left out of the names only.
    if (auto user = load_user(ctx.store, person.user_id)) out.names.emplace(person.user_id, user->display_name);
  }
  return out;
}

Result<std::vector<Observation>> gather_observations(const OpsContext& ctx, std::string_view project_id,
                                                     std::string_view workspace_id, std::span<const BranchLink> links) {
  const Timestamp now = ctx.now();
  auto tasks = TRY(load_project_issues(ctx.store, project_id));
  StateKinds kinds;
  std::map<std::string, std::string> keys;
  // One pass over the teams fills both maps: team id to key, and column id to kind.
  for (const Team& team : TRY(load_teams(ctx.store, workspace_id))) {
    keys.emplace(team.id, team.key);
    for (const WorkflowState& column : TRY(load_columns(ctx.store, team.id))) kinds.emplace(column.id, column.kind);
  }
  std::map<std::string, std::string> references;
  for (const Issue& task : tasks) {
    // Key "ENG" and number 142 give "ENG-142". A task whose team is not among the workspace's
    // teams gets no reference, but is still passed on.
    if (auto key = keys.find(task.team_id); key != keys.end())
      references.emplace(task.id, key->second + "-" + std::to_string(task.number));
  }
  return issue_observations(tasks, kinds, links, references, now);
}

}  // namespace wenlo
