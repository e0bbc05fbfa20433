/*
 * Runs a sync pass and recovers once when the service refuses the access token. refresh_and_sync
 * runs the pass, renews the session if the pass ended signed out while a session is still stored,
 * runs the pass a second time, and hands the last result to record_sync_health. Renewal takes two
 * locks: an awaitable one held across the whole exchange, and the session mutex held only while
 * tokens are read or written on the pool. Because the network request runs without the mutex, the
 * stored session is compared again before new tokens are written. The remaining functions turn
 * outcomes and stored settings into the state shown to the user.
 */
#include "online/client/sync_run.hpp"

#include "core/encryption/workspace_key.hpp"
#include "core/json/value_tree.hpp"
#include "core/log/log.hpp"
#include "core/replica/queue.hpp"
#include "core/store/settings.hpp"
#include "online/client/service_api.hpp"
#include "online/client/session_store.hpp"

namespace wenlo::online {

namespace asio = boost::asio;

namespace {

// When `replaced` is true, `server` and `refresh` are empty, so the flag has to be checked before
// either is used.
struct RenewStart {
  std::string server;
  std::string refresh;
  bool replaced = false;  // the token the pass sent is no longer the stored one
};

// Holds the session mutex so that the access token, server and refresh token are read as one set,
// not half from a session being replaced. A missing piece counts as signed out.
AppResult<RenewStart> renewal_start(SyncEngine& engine, const Store& store, const std::string& used_token) {
  std::lock_guard lock(engine.session_mutex());
  auto access = APP_TRY(read_session_token(engine, store, TokenKind::Access));
  if (!access) return app_fail(AppError::signed_out());
  // A differing stored token means someone has already renewed or signed in, so spending the
  // refresh token again is pointless.
  if (access->reveal() != used_token) return RenewStart{{}, {}, true};
  auto server = APP_TRY(read_nonempty_setting(store, setting::kSyncServerUrl));
  auto refresh = APP_TRY(read_session_token(engine, store, TokenKind::Refresh));
  if (!server || !refresh) return app_fail(AppError::signed_out());
  return RenewStart{std::move(*server), refresh->reveal(), false};
}

// Stores the renewal only while the session it renewed is still the stored one.
AppResult<void> store_renewal(SyncEngine& engine, const Store& store, const RenewStart& start,
                              const SessionResponse& session) {
  std::lock_guard lock(engine.session_mutex());
  SessionMemory::Change change(engine.session_memory());
  auto server = APP_TRY(read_nonempty_setting(store, setting::kSyncServerUrl));
  auto refresh = APP_TRY(read_session_token(engine, store, TokenKind::Refresh));
  // Both the server and the refresh token must still match what the request was made with. Writing
  // otherwise would overwrite a newer session or bring back one that was signed out.
  if (!server || *server != start.server || !refresh || refresh->reveal() != start.refresh) {
    // Signed out, or signed in anew, meanwhile: that session stands.
    auto access = APP_TRY(read_session_token(engine, store, TokenKind::Access));
    // No access token means the session ended, which is a failure. If one is there, the call
    // succeeds without writing, and the next pass uses that token.
    if (!access) return app_fail(AppError::signed_out());
    return {};
  }
  APP_TRY(store_session_token(engine, TokenKind::Access, session.access_token.reveal()));
  APP_TRY(store_session_token(engine, TokenKind::Refresh, session.refresh_token.reveal()));
  // An answer without a session id leaves the stored id as it was.
  if (!session.session_id.empty()) APP_TRY(write_setting(store, setting::kSyncSessionId, session.session_id));
  return {};
}

}  // namespace

// Parameters are taken by value because the coroutine suspends several times and its pool lambdas
// refer to them.
asio::awaitable<AppResult<void>> renew_session(SyncEngine& engine, Store store, std::string used_token) {
  // Held until the coroutine ends. If two passes both sent token A, the first stores B; the second
  // then gets the lock, sees B is not A, and returns without a request.
  auto held = co_await engine.renewal_lock().acquire();
  auto begin = [&] { return renewal_start(engine, store, used_token); };
  AppResult<RenewStart> start = co_await on_pool(engine, begin);
  if (!start) co_return app_fail(std::move(start.error()));
  if (start->replaced) co_return AppResult<void>{};
  json::Value body = json::Value::object();
  body["refreshToken"] = start->refresh;
  const std::string url = start->server + "/api/auth/refresh";
  const std::optional<json::Value> payload = std::move(body);
  auto answer = co_await send_request(engine, Method::Post, url, kNoBearer, payload);
  if (!answer) co_return app_fail(std::move(answer.error()));
  auto session = read_session_answer(*answer);
  if (!session) co_return app_fail(std::move(session.error()));
  auto keep = [&] { return store_renewal(engine, store, *start, *session); };
  auto kept = co_await on_pool(engine, keep);
  if (!kept) co_return app_fail(std::move(kept.error()));
  // Raised only after the store step has succeeded, so whoever wakes finds a usable session in the
  // store.
  engine.session_signal().raise();
  co_return AppResult<void>{};
}

// Runs at most two passes. The second is not given `used_token`, since no further renewal follows
// it. A failed renewal replaces the first pass's error, so health reports why the renewal failed.
asio::awaitable<AppResult<PassOutcome>> refresh_and_sync(SyncEngine& engine, Store store) {
  std::string used_token;
  AppResult<PassOutcome> result = co_await sync_pass(engine, store, &used_token);
  if (!result && result.error().kind() == AppError::Kind::SignedOut) {
    auto load = [&] { return load_session(engine, store); };
    auto session = co_await on_pool(engine, load);
    // With no stored session there is nothing to renew, and the signed-out result stands.
    if (session) {
      auto renewed = co_await renew_session(engine, store, used_token);
      if (!renewed)
        result = app_fail(std::move(renewed.error()));
      else
        result = co_await sync_pass(engine, store);
    }
  }
  co_await record_sync_health(engine, store, result);
  co_return result;
}

// A successful pass can still be unhealthy. The checks run in order and the first match gives the
// message: with set_aside 2 and kept_sealed 5, only the too-large text is shown. `foreign` and
// `more` do not affect health.
SyncHealth health_of(const AppResult<PassOutcome>& outcome, bool set_up) {
  if (outcome) {
    const PassOutcome& o = *outcome;
    if (o.result.push_error) return {SyncState::Error, std::string(kPushRefusedPrefix) + *o.result.push_error};
    if (o.set_aside) return {SyncState::Error, std::string(kTooLargeText)};
    if (o.kept_sealed) return {SyncState::Error, std::string(kSealedKeptText)};
    return {SyncState::Ok, std::nullopt};
  }
  // Failing before sign-in or linking is the normal state of a device that doesn't sync, so it
  // shows as idle with no message.
  if (!set_up) return {SyncState::Idle, std::nullopt};
  switch (outcome.error().kind()) {
    case AppError::Kind::Offline:
      return {SyncState::Offline, std::string(kOfflineHealthText)};
    case AppError::Kind::SignedOut:
      return {SyncState::SignedOut, std::string(kSignedOutHealthText)};
    default:
      return {SyncState::Error, outcome.error().display()};
  }
}

namespace {

bool is_set_up(SyncEngine& engine, const Store& store) {
  if (!load_session(engine, store)) return false;
  auto linked = read_nonempty_setting(store, setting::kSyncRemoteWorkspace);
  return linked && *linked;
}

std::string_view state_text(SyncState s) {
  switch (s) {
    case SyncState::Idle: return "idle";
    case SyncState::Ok: return "ok";
    case SyncState::Offline: return "offline";
    case SyncState::SignedOut: return "signed-out";
    case SyncState::Error: return "error";
  }
  // Reached only for a value outside the enumerators. Leaving `default` out of the switch lets the
  // compiler warn when a new state is added.
  return "error";
}

}  // namespace

asio::awaitable<void> record_sync_health(SyncEngine& engine, Store store, const AppResult<PassOutcome>& outcome) {
  bool set_up = true;
  // After a success `set_up` stays true unread, as health_of looks at it only for failures; this
  // saves a trip to the pool.
  if (!outcome) {
    auto read = [&] { return is_set_up(engine, store); };
    set_up = co_await on_pool(engine, read);
  }
  SyncHealth health = health_of(outcome, set_up);
  // Unchanged health is not announced again, so repeated failures, such as a long time offline,
  // leave only debug lines.
  if (!engine.record_sync_health(health)) {
    if (!outcome) log::debug(log::target::kSync, "sync still failing", {{"error", outcome.error().display()}});
    co_return;
  }
  std::string_view state = state_text(health.state);
  // In the middle branch below, reading `health.message` is sound: a successful outcome that is
  // neither idle nor ok always gets one of health_of's three error texts.
  if (health.state == SyncState::Idle || health.state == SyncState::Ok)
    log::info(log::target::kSync, "sync state changed", {{"state", state}});
  else if (outcome)
    log::warn(log::target::kSync, "sync is only partly working", {{"state", state}, {"error", *health.message}});
  else
    log::warn(log::target::kSync, "sync stopped working", {{"state", state}, {"error", outcome.error().display()}});
}

bool has_unpushed_changes(const Store& store) {
  auto linked = read_nonempty_setting(store, setting::kSyncRemoteWorkspace);
  if (!linked || !*linked) return false;
  // One entry is enough to answer yes or no, so the whole queue isn't loaded.
  auto one = pending_sync_ops(store, **linked, 1);
  return one && !one->empty();
}

AppResult<SyncStatus> read_sync_status(SyncEngine& engine, const Store& store) {
  SyncStatus status;
  status.workspace = APP_TRY(read_setting(store, setting::kSyncRemoteWorkspace));
  // A stored but empty workspace id counts as not linked; pending and encrypted then keep their
  // defaults.
  bool linked = status.workspace && !status.workspace->empty();
  if (linked) status.pending = APP_TRY(pending_sync_ops(store, *status.workspace, 10000)).size();
  auto access = APP_TRY(read_session_token(engine, store, TokenKind::Access));
  status.signed_in = access.has_value();
  // The key of the linked workspace: another workspace's key says nothing of this one.
  if (linked) status.encrypted = APP_TRY(read_wrapped_workspace_key(store, *status.workspace)).has_value();
  status.email = APP_TRY(read_setting(store, setting::kSyncAccountEmail));
  status.server = APP_TRY(read_setting(store, setting::kSyncServerUrl));
  status.health = engine.last_sync_health();
  return status;
}

}  // namespace wenlo::online
