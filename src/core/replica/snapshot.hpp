// Journalling a whole workspace as if every row had just been made, for its
// first upload: the users its rows name first, then every kind after the
// kinds it refers to, a parent ahead of its sub-tasks and replies.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// Read and journalled in one write transaction, with clocks drawn inside it,
// so no change made meanwhile can fall between the rows or their clocks.
// Answers how many entries it wrote.
Result<std::uint64_t> export_workspace_snapshot(const Store& store, std::string_view workspace_id);

// One hash over what a workspace's replicas share (its rows, tags and
// links of tasks, descriptions as text), without the workspace row itself,
// whose name and slug each device keeps for itself.
struct WorkspaceDigest {
  std::uint64_t hash = 0;
  std::size_t rows = 0;
};
Result<WorkspaceDigest> workspace_digest(const Store& store, std::string_view workspace_id);

}  // namespace wenlo
