// Saved views and their evaluation over a team's open tasks.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/results_work.hpp"
#include "core/model/view.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// The ViewSpec is evaluated as given, saved or not; "now" is the context's clock.
Result<ViewAnswer> run_view_query(OpsContext& ctx, std::string_view workspace_id,
                                  std::string_view team_id, const ViewSpec& spec);
// Owned by the acting user; a team of another workspace is refused.
Result<View> create_user_view(OpsContext& ctx, std::string_view workspace_id, std::optional<std::string_view> team_id,
                              std::string_view name, const ViewSpec& spec);

}  // namespace wenlo
