// Teams, their members, and goals with the projects they gather.
#include <string>
#include <vector>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "core/model/workspace.hpp"
#include "core/records/goals.hpp"
#include "core/records/teams.hpp"
#include "ops/team_ops.hpp"

namespace wenlo::commands {

namespace {

// `[=]` copies only the locals that the body uses. `args` is not among them, so the job holds the
// workspace id and no reference to the call.
Plan list_teams(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([=](OpsContext& ctx) { return load_teams(ctx.store, workspace_id); });
}

// Workspace, name and key are all strings and go to create_team by position; exchanging two of
// them would still compile.
Plan add_team(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  auto name = args.required<std::string>("name");
  auto key = args.required<std::string>("key");
  return ops_job([=](OpsContext& ctx) { return create_team(ctx.store, workspace_id, name, key); });
}

Plan rename_team(Args& args) {
  auto id = args.required<std::string>("id");
  auto name = args.required<std::string>("name");
  // Called with a store, an id and a name, this picks the records function and not the handler
  // around it. Several handlers below share their name with a records function in the same way.
  return ops_job([=](OpsContext& ctx) { return rename_team(ctx.store, id, name); });
}

// Goes through delete_team_unless_last and not a plain delete. Keep that call when changing this,
// or the condition it carries is lost.
Plan delete_team(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return delete_team_unless_last(ctx.store, id); });
}

// Reads by team alone; no workspace id is asked for or passed on.
Plan list_team_members(Args& args) {
  auto team_id = args.required<std::string>("teamId");
  return ops_job([=](OpsContext& ctx) { return load_team_members(ctx.store, team_id); });
}

// The team comes first and the user second, here and in the removal below. Keep the two calls
// alike, since both ids have the same type.
Plan add_team_member(Args& args) {
  auto team_id = args.required<std::string>("teamId");
  auto user_id = args.required<std::string>("userId");
  return ops_job([=](OpsContext& ctx) { return add_team_member(ctx.store, team_id, user_id); });
}

// Names the membership by its team and user, the same pair that added it, so the page needs no
// separate id for it.
Plan remove_team_member(Args& args) {
  auto team_id = args.required<std::string>("teamId");
  auto user_id = args.required<std::string>("userId");
  return ops_job([=](OpsContext& ctx) { return remove_team_member(ctx.store, team_id, user_id); });
}

// Passes the whole ops context and not just its store, because the rollups are built in the ops
// layer. The other handlers here need only `ctx.store`.
Plan list_initiatives(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([=](OpsContext& ctx) { return list_goal_rollups(ctx, workspace_id); });
}

// No id is taken from the page; the records function gets just the workspace and the name.
Plan create_initiative(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  auto name = args.required<std::string>("name");
  return ops_job([=](OpsContext& ctx) { return create_initiative(ctx.store, workspace_id, name); });
}

Plan rename_initiative(Args& args) {
  auto id = args.required<std::string>("id");
  auto name = args.required<std::string>("name");
  return ops_job([=](OpsContext& ctx) { return rename_initiative(ctx.store, id, name); });
}

// Hands over only the goal's id. Whatever happens to the projects it gathers is decided by the
// records function, not here.
Plan delete_initiative(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return delete_initiative(ctx.store, id); });
}

// The project ids travel as one list in one job. An empty list is passed on as it is, and nothing
// here treats it as a missing argument.
Plan set_initiative_projects(Args& args) {
  auto id = args.required<std::string>("id");
  auto project_ids = args.required<std::vector<std::string>>("projectIds");
  return ops_job([=](OpsContext& ctx) { return set_initiative_projects(ctx.store, id, project_ids); });
}

// Each row ties the name a caller uses to its handler. Where a handler shares its name with a
// records function, the row takes the overload that accepts Args.
constexpr Command kTeamCommands[] = {
    {"list_teams", CommandKind::Async, list_teams},
    {"add_team", CommandKind::Async, add_team},
    {"rename_team", CommandKind::Async, rename_team},
    {"delete_team", CommandKind::Async, delete_team},
    {"list_team_members", CommandKind::Async, list_team_members},
    {"add_team_member", CommandKind::Async, add_team_member},
    {"remove_team_member", CommandKind::Async, remove_team_member},
    {"list_initiatives", CommandKind::Async, list_initiatives},
    {"create_initiative", CommandKind::Async, create_initiative},
    {"rename_initiative", CommandKind::Async, rename_initiative},
    {"delete_initiative", CommandKind::Async, delete_initiative},
    {"set_initiative_projects", CommandKind::Async, set_initiative_projects},
};

}  // namespace

// The only way into this file from outside, as the handlers and the table have internal linkage.
std::span<const Command> team_commands() { return kTeamCommands; }

}  // namespace wenlo::commands
