// The stored sign-in: the two tokens in the credential store, the rest in
// the settings, and what the engine keeps of it in memory. Every function
// here but current_session blocks (the keyring, the database): tasks call
// them through on_pool.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/messages/secret.hpp"
#include "core/messages/service.hpp"
#include "core/store/store.hpp"
#include "online/client/app_error.hpp"
#include "online/client/sync_engine.hpp"

namespace wenlo::online {

namespace setting_key {
// Overrides the built-in default service address.
inline constexpr std::string_view kDefaultServerUrl = "sync_default_server_url";
// The id the local user took when it first became an account; a local
// user with this id has been an account and keeps its own rows.
inline constexpr std::string_view kAccountUser = "sync_account_user";
}  // namespace setting_key

enum class TokenKind : unsigned char { Access, Refresh };

// The credential entry's name: "access-token" or "refresh-token".
std::string_view token_entry_name(TokenKind kind);

// The token, none when there is no entry or it is empty. A token an older
// build kept in the settings moves into the credential store here, and its
// setting is emptied only once the entry is written.
AppResult<std::optional<Secret>> read_session_token(SyncEngine& engine, const Store& store, TokenKind kind);
// The empty text removes the entry. The session kept in memory is forgotten.
AppResult<void> store_session_token(SyncEngine& engine, TokenKind kind, std::string_view token);

struct LinkedSession {
  ServiceSession session;
  std::string workspace_id;
};

// SignedOut without a server address or an access token. Read from the
// stores, so a setting written behind the engine's back counts, and kept
// in the engine's memory.
AppResult<ServiceSession> load_session(SyncEngine& engine, const Store& store);
// The same as a task for the account's requests: from memory, without a
// trip to the pool, when the engine holds the session.
boost::asio::awaitable<AppResult<ServiceSession>> current_session(SyncEngine& engine, Store store);
// Invalid "Share this workspace first." when no workspace is linked.
AppResult<LinkedSession> load_linked_session(SyncEngine& engine, const Store& store);

// Stores an accepted sign-in (forgetting the sync markers made with
// another service) and makes the account the local user: the
// local user's rows move to the account only while that user has never
// been an account or already is this one; otherwise the account's own user
// becomes the local user and earlier rows keep their author. Raises the
// session-change signal.
AppResult<Account> save_session(SyncEngine& engine, const Store& store, std::string_view server_url,
                                const SessionResponse& session);

// The live channel's address; none when the device cannot follow a workspace.
std::optional<std::string> live_target(SyncEngine& engine, const Store& store);

// The default service address: the setting when it holds one, else the built-in one.
AppResult<std::string> default_service_url(const Store& store);

// A setting, with the empty text read as absent.
Result<std::optional<std::string>> read_nonempty_setting(const Store& store, std::string_view key);

}  // namespace wenlo::online
