// A team's insights.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/messages/results_planning.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// Burndown of the chosen cycle, pace, cycle time and workload, from one
// load of the team's history against one reading of now. A team id that
// names no team answers empty figures. No acting user is resolved.
Result<Insights> team_insights(const OpsContext& ctx, std::string_view team_id);

}  // namespace wenlo
