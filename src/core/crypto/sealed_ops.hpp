// Journal entries sealed under the workspace key: what sealing hides
// (entity, row and fields) travels encrypted, bound to what stays readable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/crypto/secret_key.hpp"
#include "core/model/sync.hpp"

namespace wenlo {

// The start of every entry's associated data: product, format version, what.
inline constexpr std::string_view kOpPrefix = "wenlo/v1/ops/";

// The associated data an entry is sealed and opened with.
std::string op_associated_data(const SyncOp& op);

// The entry with entity and row "sealed", no fields, and its contents in
// `sealed`; seq, id, workspace, kind and clock stay. "That change is already
// sealed." for an entry that is.
Result<SyncOp> seal_op(const SecretKey& key, SyncOp op);
// Each entry in order; the first failure is the answer.
Result<std::vector<SyncOp>> seal_ops(const SecretKey& key, std::vector<SyncOp> ops);

// An entry without `sealed` as it is; a sealed one with its contents back,
// or "Could not read that." when they do not open under this key and the
// entry's readable parts, or are not contents.
Result<SyncOp> open_op(const SecretKey& key, SyncOp op);

}  // namespace wenlo
