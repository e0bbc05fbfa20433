// Applying the changes pulled from other replicas: every row merged in one
// transaction, kinds in dependency order; rows that cannot be written yet
// are parked and offered again at every later pull.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/sync.hpp"
#include "core/store/store.hpp"
#include "core/replica/merge.hpp"

namespace wenlo {

// (entity, entity id)
using RowKey = std::pair<std::string, std::string>;

struct ApplyState {
  std::vector<RowKey> changed;  // merged with a change, in merge order
  std::vector<RowKey> waiting;  // still waiting after the last pass, now parked
  std::vector<std::pair<std::string, RemoteLinks>> links;  // tasks whose links are reconciled last
  std::vector<std::pair<RowKey, FieldOp>> alone;  // fields that wait on their own, tried again last
  std::size_t dropped = 0;  // rows deleted here, or gone with a row they hang on
  std::size_t refused = 0;  // changes of rows or kinds a peer may not touch, left out
  bool landed = false;
};

// The changes must come from other devices (this database's own are left out
// by the caller). Answers what the pull did; nothing of it is journalled.
Result<ApplyState> apply_pulled_ops(const Store& store, const std::vector<SyncOp>& pulled);

}  // namespace wenlo
