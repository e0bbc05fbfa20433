// Teams, their members, and goals with the progress of the projects they
// gather. A workspace always keeps one team.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/results_planning.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// Invalid "Cannot delete the only team in a workspace." for the last one.
Status delete_team_unless_last(OpsContext& ctx, std::string_view team_id);
Result<Team> rename_team_record(OpsContext& ctx, std::string_view team_id, std::string_view name);
Status join_team(OpsContext& ctx, std::string_view team_id, std::string_view user_id);
Status leave_team(OpsContext& ctx, std::string_view team_id, std::string_view user_id);

// Goals not archived, each with its counts and its live projects' ids.
Result<std::vector<InitiativeSummary>> list_goal_rollups(OpsContext& ctx, std::string_view workspace_id);
Result<Initiative> add_goal(OpsContext& ctx, std::string_view workspace_id, std::string_view name);
Result<Initiative> rename_goal(OpsContext& ctx, std::string_view goal_id, std::string_view name);
// Only projects of the goal's own workspace.
Status replace_goal_projects(OpsContext& ctx, std::string_view goal_id, const std::vector<std::string>& project_ids);

}  // namespace wenlo
