// A team's insights.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/results_planning.hpp"
#include "core/messages/results_tools.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// Burndown of the chosen cycle, pace, cycle time and workload, from one
// load of the team's history against one reading of now. A team id that
// names no team answers empty figures. No acting user is resolved.
Result<Insights> team_insights(const OpsContext& ctx, std::string_view team_id);

// The project's open tasks held against the branch links of its folder: the
// columns of every team of the workspace decide the kinds, each task's team
// key and number its reference. No acting user is resolved.
Result<std::vector<Observation>> gather_observations(const OpsContext& ctx, std::string_view project_id,
                                                     std::string_view workspace_id, std::span<const BranchLink> links);

}  // namespace wenlo
