/*
 * Gathers each goal of a workspace with its progress and the ids of its projects, keeping the
 * store's order; one failed read fails the whole list.
 */
#include "core/records/goals.hpp"
#include "ops/team_ops.hpp"

#include "core/base/try.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

Result<std::vector<InitiativeSummary>> list_goal_rollups(OpsContext& ctx, std::string_view workspace_id) {
  auto goals = TRY(load_initiatives(ctx.store, workspace_id));
  std::vector<InitiativeSummary> out;
  out.reserve(goals.size());
  for (auto& goal : goals) {
    InitiativeSummary summary;
    summary.rollup = TRY(initiative_progress(ctx.store, goal.id));
    for (auto& project : TRY(load_initiative_projects(ctx.store, goal.id))) summary.project_ids.push_back(project.id);
    // Moved last, because both lookups above still read goal.id.
    summary.initiative = std::move(goal);
    out.push_back(std::move(summary));
  }
  return out;
}

}  // namespace wenlo
