// A stand-in for the sync service between two databases on this machine,
// for tests and checks: what one has not pushed goes into the other as one pull.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/sync.hpp"
#include "core/store/store.hpp"
#include "core/replica/pull.hpp"

namespace wenlo {

// Journals the local user's row for a workspace being linked, so that other
// devices can land what this user does before any row names them.
Status journal_linked_user(const Store& store, std::string_view workspace_id, std::string_view user_id);

// Every workspace's unpushed entries, oldest clock first.
Result<std::vector<SyncOp>> unpushed_ops(const Store& store, std::int64_t limit);

// Applies `from`'s unpushed entries to `to` as one pull, then marks them pushed.
Result<ApplyState> push_into(const Store& from, const Store& to);

}  // namespace wenlo
