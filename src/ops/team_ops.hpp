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

// Goals not archived, each with its counts and its live projects' ids.
Result<std::vector<InitiativeSummary>> list_goal_rollups(OpsContext& ctx, std::string_view workspace_id);

}  // namespace wenlo
