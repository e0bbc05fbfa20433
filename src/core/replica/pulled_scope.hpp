// What a change from elsewhere may touch: rows of the workspace it is marked
// with, of kinds a client journals, never this device's own user.
#pragma once

#include <cstddef>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/sync.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

struct ScopedOps {
  std::vector<SyncOp> kept;
  std::size_t refused = 0;
};

// Splits the pulled changes into those a peer may make and the count of the
// rest; runs on the locked connection, before any of them is applied.
Result<ScopedOps> scope_pulled_ops(sqlite::Connection& conn, std::vector<SyncOp> pulled);

}  // namespace wenlo
