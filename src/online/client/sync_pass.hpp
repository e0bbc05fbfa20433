// One sync pass between this device's journal and the linked online
// workspace: queue the workspace under the current snapshot rules, push
// what is unsent (sealed when the workspace is encrypted), pull what
// follows the cursor, open it, apply it and move the cursor. Also the link
// step and the per-workspace cursor and markers.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/messages/service.hpp"
#include "core/store/store.hpp"
#include "online/client/app_error.hpp"
#include "online/client/sync_engine.hpp"

namespace wenlo::online {

inline constexpr int kPushBatches = 25;
inline constexpr std::int64_t kBatchSize = 200;
// The whole push body, envelope and commas included.
inline constexpr std::size_t kBatchBytes = 7'340'031;
inline constexpr int kPullPages = 25;
inline constexpr std::int64_t kPageSize = 200;
inline constexpr std::int64_t kSnapshotRules = 4;

inline constexpr std::string_view kNotLinked = "This device isn't linked to a workspace yet.";

// A pass's answer with what its health needs beyond the result.
struct PassOutcome {
  SyncResult result;
  std::uint64_t set_aside = 0;  // changes too large to send, left unpushed
  std::int64_t kept_sealed = 0;  // sealed changes waiting for a key
  std::uint64_t foreign = 0;     // pulled changes of another workspace, left out
  bool more = false;             // the pull stopped at its page limit
};

// `used_token`, when given, receives the access token the pass sent.
boost::asio::awaitable<AppResult<PassOutcome>> sync_pass(SyncEngine& engine, Store store,
                                                         std::string* used_token = nullptr);

// Blocking (the store, the keyring): on the pool.
AppResult<std::string> link_local_workspace(SyncEngine& engine, const Store& store, std::string_view workspace_id,
                                            std::string_view name);
Status ensure_snapshot_rules(const Store& store, std::string_view workspace_id);
Result<std::int64_t> load_sync_cursor(const Store& store, std::string_view workspace_id);

// An optional sign, then digits, within 64 bits; none for anything else.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

// The cursor and first-sync markers of every workspace, per-workspace and
// older forms: they belong to the service they were made with.
Status forget_sync_markers(const Store& store);

}  // namespace wenlo::online
