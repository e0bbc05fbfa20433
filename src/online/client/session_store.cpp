/*
 * Reads and writes the signed-in session, which is split between two places: tokens go through the
 * engine's credential store, while the server address, session id, email and linked workspace are
 * settings. A load takes the memory's generation, reads both places and offers the result to the
 * engine's memory, which current_session consults first. A save holds the session lock over all
 * its writes, marks them as one change so that memory is emptied at the end, and then points the
 * local user at the account. An empty setting counts as absent throughout.
 */
#include "core/records/users.hpp"
#include "online/client/session_store.hpp"

#include "core/log/log.hpp"
#include "core/store/settings.hpp"
#include "core/util/unicode.hpp"
#include "online/client/addresses.hpp"
#include "online/client/sync_pass.hpp"
#include "ops/ops_context.hpp"

namespace wenlo::online {

namespace {

std::string_view legacy_setting(TokenKind kind) {
  return kind == TokenKind::Access ? setting::kSyncAccessToken : setting::kSyncRefreshToken;
}

// The underlying detail goes to the log alone; the caller gets a fixed message of the invalid
// kind, so a locked or missing keyring is not mistaken for being signed out.
AppError keychain_unreachable(const Unreachable& u) {
  log::error(log::target::kSecrets, "the keychain is unreachable", {{"error", u.detail}});
  return AppError::invalid(std::string(kKeychainUnreachable));
}

}  // namespace

std::string_view token_entry_name(TokenKind kind) {
  return kind == TokenKind::Access ? "access-token" : "refresh-token";
}

// A failed read is passed on as a failure, so it stays distinct from an absent value. Emptying a
// setting is therefore enough to clear it for readers that come through here.
Result<std::optional<std::string>> read_nonempty_setting(const Store& store, std::string_view key) {
  auto value = TRY(read_setting(store, key));
  if (value && value->empty()) value.reset();
  return value;
}

AppResult<std::optional<Secret>> read_session_token(SyncEngine& engine, const Store& store, TokenKind kind) {
  auto entry = engine.credentials().get(token_entry_name(kind));
  if (!entry) return app_fail(keychain_unreachable(entry.error()));
  if (*entry) {
    // An entry that exists but is empty ends the search here: the older setting is not consulted,
    // so it cannot bring a token back.
    if ((*entry)->empty()) return std::optional<Secret>();
    return std::optional<Secret>(Secret(std::move(**entry)));
  }
  // Taken over from the settings of an earlier build: entry first, then the setting emptied.
  auto legacy = APP_TRY(read_nonempty_setting(store, legacy_setting(kind)));
  if (!legacy) return std::optional<Secret>();
  // When this write fails the setting still holds the token, and the next read tries the move
  // again.
  if (auto written = engine.credentials().set(token_entry_name(kind), *legacy); !written)
    return app_fail(keychain_unreachable(written.error()));
  APP_TRY(write_setting(store, legacy_setting(kind), ""));
  return std::optional<Secret>(Secret(std::move(*legacy)));
}

// Does not take the session lock itself, because save_session calls it with that lock held and a
// std::mutex cannot be locked twice by one thread.
AppResult<void> store_session_token(SyncEngine& engine, TokenKind kind, std::string_view token) {
  SessionMemory::Change change(engine.session_memory());
  auto done = token.empty() ? engine.credentials().remove(token_entry_name(kind))
                            : engine.credentials().set(token_entry_name(kind), token);
  if (!done) return app_fail(keychain_unreachable(done.error()));
  return {};
}

AppResult<ServiceSession> load_session(SyncEngine& engine, const Store& store) {
  // Must come before the first read. If it gives 4 and a change ends during the reads, the
  // generation is 5 and keep(4, ...) stores nothing; the caller still gets what was read.
  const auto read_at = engine.session_memory().generation();
  auto server = APP_TRY(read_nonempty_setting(store, setting::kSyncServerUrl));
  if (!server) return app_fail(AppError::signed_out());
  auto token = APP_TRY(read_session_token(engine, store, TokenKind::Access));
  if (!token) return app_fail(AppError::signed_out());
  auto id = APP_TRY(read_nonempty_setting(store, setting::kSyncSessionId));
  ServiceSession session{std::move(*server), std::move(*token), id.value_or("")};
  engine.session_memory().keep(read_at, session);
  return session;
}

// The store is taken by value so that it lives in the coroutine frame while the pool works on it
// through the closure's reference.
boost::asio::awaitable<AppResult<ServiceSession>> current_session(SyncEngine& engine, Store store) {
  if (auto known = engine.session_memory().get()) co_return std::move(*known);
  auto load = [&engine, &store] { return load_session(engine, store); };
  co_return co_await on_pool(engine, load);
}

AppResult<LinkedSession> load_linked_session(SyncEngine& engine, const Store& store) {
  auto session = APP_TRY(load_session(engine, store));
  auto workspace = APP_TRY(read_nonempty_setting(store, setting::kSyncRemoteWorkspace));
  if (!workspace) return app_fail(AppError::invalid("Share this workspace first."));
  return LinkedSession{std::move(session), std::move(*workspace)};
}

AppResult<Account> save_session(SyncEngine& engine, const Store& store, std::string_view server_url,
                                const SessionResponse& session) {
  // Declared before the change, so it is released after it: memory is emptied while the lock is
  // still held, and a writer that takes the lock next cannot find the old session there.
  std::lock_guard lock(engine.session_mutex());
  SessionMemory::Change change(engine.session_memory());
  // A cursor or first-sync marker made with another service means nothing to this one.
  auto earlier = APP_TRY(read_nonempty_setting(store, setting::kSyncServerUrl));
  // Done before the new address is written. In the other order, a failure here would leave the new
  // address stored, and a retry would see no difference and keep the old markers.
  if (earlier && *earlier != server_url) APP_TRY(forget_sync_markers(store));
  APP_TRY(write_setting(store, setting::kSyncServerUrl, server_url));
  APP_TRY(store_session_token(engine, TokenKind::Access, session.access_token.reveal()));
  APP_TRY(store_session_token(engine, TokenKind::Refresh, session.refresh_token.reveal()));
  APP_TRY(write_setting(store, setting::kSyncSessionId, session.session_id));
  APP_TRY(write_setting(store, setting::kSyncAccountEmail, session.user.email));

  const Account& account = session.user;
  User local = APP_TRY(ensure_local_user(store, engine.clock()));
  auto marked = APP_TRY(read_nonempty_setting(store, setting_key::kAccountUser));
  // With marker and local id both "u1", signing in as "u2" takes the second branch and leaves u1's
  // rows alone, while "u1" again takes the first. Without a marker the first branch runs for
  // whichever account signs in.
  bool been_an_account = marked && *marked == local.id;
  bool blank_name = trim_white_space(account.display_name).empty();
  if (!been_an_account || local.id == account.id) {
    // The work done before signing in becomes the account's.
    User user{account.id, account.email, blank_name ? local.display_name : account.display_name, std::nullopt,
              local.created_at};
    APP_TRY(rekey_user(store, local.id, user));
  } else {
    // Another account's user keeps its rows; this account gets a user of its own.
    User user{account.id, account.email, blank_name ? account.email : account.display_name, std::nullopt,
              engine.clock()()};
    APP_TRY(upsert_user(store, user));
  }
  // The local id and the marker are set to the same value, which is what the next sign-in
  // compares.
  APP_TRY(write_setting(store, setting::kLocalUserId, account.id));
  APP_TRY(write_setting(store, setting_key::kAccountUser, account.id));
  engine.session_signal().raise();
  return account;
}

// A failed read gives none, just like a missing session or workspace. The device id is the
// exception: when it is unreadable or empty, device_name() stands in.
std::optional<std::string> live_target(SyncEngine& engine, const Store& store) {
  auto session = load_session(engine, store);
  if (!session) return std::nullopt;
  auto workspace = read_nonempty_setting(store, setting::kSyncRemoteWorkspace);
  if (!workspace || !*workspace) return std::nullopt;
  auto device_id = read_nonempty_setting(store, setting::kDeviceId);
  std::string device = device_id && *device_id ? **device_id : device_name();
  return live_url(session->server_url, **workspace, session->access_token.reveal(), device);
}

AppResult<std::string> default_service_url(const Store& store) {
  auto configured = APP_TRY(read_nonempty_setting(store, setting_key::kDefaultServerUrl));
  std::string url = configured ? *configured : std::string(kDefaultServiceUrl);
  while (!url.empty() && url.back() == '/') url.pop_back();
  // Trailing slashes are gone by now, since callers append paths that begin with one.
  return url;
}

}  // namespace wenlo::online
