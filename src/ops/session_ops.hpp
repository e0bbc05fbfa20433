// Recent change sessions of a workspace, and putting changes back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/results_planning.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// The workspace's latest activities (200 when no limit, at least 1, at most
// 1000) grouped into sessions, newest first. No acting user is resolved.
Result<std::vector<ChangeSession>> recent_change_sessions(const OpsContext& ctx, std::string_view workspace_id,
                                                          std::optional<std::uint64_t> limit);

// Puts back the changes these activities made, newest first, as the acting
// user; answers how many were put back. A change is put back only while its
// field still holds what it wrote, so a later edit is never wiped (a chain of
// changes within the batch still unwinds, newest first). A task or
// column that is gone, or an earlier value the task refuses, skips that
// change; any other failure ends the undo with its error, and what was put
// back before it stays.
Result<std::uint64_t> undo_activities(OpsContext& ctx, const std::vector<std::string>& ids);

}  // namespace wenlo
