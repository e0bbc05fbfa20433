// The push queue of the journal: entries recorded from the sync client,
// the unpushed ones it reads, and their marking once the service has them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/sync.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// Journals the given ops afresh (new ids, their own clocks), all or nothing.
Status record_sync_ops(const Store& store, const std::vector<SyncOp>& ops);
// A workspace's unpushed entries, oldest clock first.
Result<std::vector<SyncOp>> pending_sync_ops(const Store& store, std::string_view workspace_id, std::int64_t limit);
Status mark_sync_ops_pushed(const Store& store, const std::vector<std::string>& ids);

}  // namespace wenlo
