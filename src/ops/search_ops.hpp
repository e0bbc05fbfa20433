// Searching one workspace.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/results_tools.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// The workspace's tasks, projects, comments and sticky notes that hold every
// word of `query`, best first, at most `limit` (20 when none). No acting
// user is resolved.
Result<std::vector<SearchHit>> search_workspace(const OpsContext& ctx, std::string_view workspace_id,
                                                std::string_view query, std::optional<std::size_t> limit);

}  // namespace wenlo
