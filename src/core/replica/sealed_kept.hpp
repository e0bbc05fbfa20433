// Sealed changes pulled before this device held the workspace's key: kept
// as received, with their service number, until a key opens them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/sync.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// Keeps each op once (by workspace and op id).
Status keep_sealed_ops(const Store& store, const std::vector<SyncOp>& ops);
// A workspace's kept ops in the service's order.
Result<std::vector<SyncOp>> kept_sealed_ops(const Store& store, std::string_view workspace_id);
Result<std::int64_t> count_kept_sealed_ops(const Store& store, std::string_view workspace_id);
Status drop_kept_sealed_ops(const Store& store, std::string_view workspace_id, const std::vector<std::string>& ids);

}  // namespace wenlo
