// Tags: making one, and every tag of a workspace with the map of which task
// carries which, read at once rather than task by task.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/messages/results_work.hpp"
#include "core/model/issue.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// An unknown workspace answers empty lists, not an error.
Result<WorkspaceLabels> load_workspace_labels(OpsContext& ctx, std::string_view workspace_id);

}  // namespace wenlo
