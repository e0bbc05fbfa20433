// The acting user's updates in a workspace: the list, the unread count, and
// marking them all read.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/messages/results_work.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// `unread` counts every unread update, whatever the list holds.
Result<Inbox> load_inbox(OpsContext& ctx, std::string_view workspace_id, bool unread_only);
Result<std::uint64_t> count_unread_updates(OpsContext& ctx, std::string_view workspace_id);
// How many updates became read.
Result<std::uint64_t> mark_inbox_read(OpsContext& ctx, std::string_view workspace_id);

}  // namespace wenlo
