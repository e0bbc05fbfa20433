// One sync run: a pass, one token renewal and a second pass when the
// service stopped accepting the token, then the health recorded and told.
// Also what the scheduler and `sync_status` read.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "core/messages/service.hpp"
#include "core/store/store.hpp"
#include "online/client/app_error.hpp"
#include "online/client/sync_engine.hpp"
#include "online/client/sync_pass.hpp"

namespace wenlo::online {

inline constexpr std::string_view kPushRefusedPrefix = "Changes made here aren't being sent: ";
inline constexpr std::string_view kTooLargeText = "One change is too large to send; the rest went.";
inline constexpr std::string_view kSealedKeptText = "Some changes are encrypted and this device has no key for them.";
inline constexpr std::string_view kOfflineHealthText =
    "Can't reach the server. Your work is saved here and will sync when it's back.";
inline constexpr std::string_view kSignedOutHealthText = "Sync is paused. Sign in again to keep this device up to date.";

boost::asio::awaitable<AppResult<PassOutcome>> refresh_and_sync(SyncEngine& engine, Store store);

// Renews the access token unless the one the failed pass sent was already
// replaced (by another renewal or a sign-in); one renewal at a time, and
// nothing stored when the session changed or ended while it was under way.
boost::asio::awaitable<AppResult<void>> renew_session(SyncEngine& engine, Store store, std::string used_token);

// The health of a run's outcome; `set_up` is whether a session is stored
// and a workspace linked (read only for failures).
SyncHealth health_of(const AppResult<PassOutcome>& outcome, bool set_up);
// Records the health (on the pool for its reads) and tells the listener
// when it changed.
boost::asio::awaitable<void> record_sync_health(SyncEngine& engine, Store store,
                                                const AppResult<PassOutcome>& outcome);

// Linked and something of that workspace is unpushed; false on any failure.
bool has_unpushed_changes(const Store& store);

// The answer of `sync_status`; blocking.
AppResult<SyncStatus> read_sync_status(SyncEngine& engine, const Store& store);

}  // namespace wenlo::online
