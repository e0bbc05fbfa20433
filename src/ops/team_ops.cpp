#include "ops/team_ops.hpp"

#include "core/base/try.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

Status delete_team_unless_last(OpsContext& ctx, std::string_view team_id) {
  return ctx.store.delete_team_unless_last(team_id);
}

Result<Team> rename_team_record(OpsContext& ctx, std::string_view team_id, std::string_view name) {
  return ctx.store.rename_team(team_id, name);
}

Status join_team(OpsContext& ctx, std::string_view team_id, std::string_view user_id) {
  return ctx.store.add_team_member(team_id, user_id);
}

Status leave_team(OpsContext& ctx, std::string_view team_id, std::string_view user_id) {
  return ctx.store.remove_team_member(team_id, user_id);
}

Result<std::vector<InitiativeSummary>> list_goal_rollups(OpsContext& ctx, std::string_view workspace_id) {
  auto goals = TRY(ctx.store.load_initiatives(workspace_id));
  std::vector<InitiativeSummary> out;
  out.reserve(goals.size());
  for (auto& goal : goals) {
    InitiativeSummary summary;
    summary.rollup = TRY(ctx.store.initiative_progress(goal.id));
    for (auto& project : TRY(ctx.store.load_initiative_projects(goal.id))) summary.project_ids.push_back(project.id);
    summary.initiative = std::move(goal);
    out.push_back(std::move(summary));
  }
  return out;
}

Result<Initiative> add_goal(OpsContext& ctx, std::string_view workspace_id, std::string_view name) {
  return ctx.store.create_initiative(workspace_id, name);
}

Result<Initiative> rename_goal(OpsContext& ctx, std::string_view goal_id, std::string_view name) {
  return ctx.store.rename_initiative(goal_id, name);
}

Status replace_goal_projects(OpsContext& ctx, std::string_view goal_id, const std::vector<std::string>& project_ids) {
  return ctx.store.set_initiative_projects(goal_id, project_ids);
}

}  // namespace wenlo
