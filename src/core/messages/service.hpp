// The records of the talk with the online service: what it answers about
// the session, the account and the members, what the desktop program
// answers the front-end about the account and sync, and the sign-in
// argument.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/json/traits.hpp"
#include "core/json/value.hpp"
#include "core/messages/secret.hpp"

namespace wenlo {

// The signed-in account.
struct Account {
  std::string id;
  std::string email;
  std::string display_name;
};

// The service's answer to a sign-in, a registration or a token refresh.
// It carries secrets, so it is read only through read_session_response.
struct SessionResponse {
  Secret access_token;
  Secret refresh_token;
  std::string session_id;  // empty when the service sent none
  Account user;
};

// The body of a failed service request.
struct ServerError {
  std::string code;
  std::string message;
};

// One member of the linked workspace.
struct Member {
  std::string user_id;
  std::string email;
  std::string display_name;
  std::string role;
};

struct Invite {
  std::string email;
  std::string role;
  std::string link;
  std::string token;
};

// What the pages read of the service's answers that the commands pass on
// unchanged. The service may send more; the optional members it may leave
// out or send as null.
struct AccountSession {
  std::string id;
  std::optional<std::string> label;  // the device's name
  bool current = false;              // added here: this device's session
  std::optional<std::string> created_at;
};

struct PasswordChanged {
  std::optional<std::int64_t> signed_out_elsewhere;  // the other sessions ended
};

struct AccountName {
  std::optional<std::string> display_name;
};

// An invitation still waiting to be accepted.
struct PendingInvite {
  std::string id;
  std::string email;
  std::string role;
  std::optional<std::string> expires_at;
};

struct ApiToken {
  std::string id;
  std::string name;
  std::optional<std::string> hint;  // enough to tell two apart, never to use
  std::string scope;
};

// The new token's secret: shown once, never kept here.
struct CreatedApiToken {
  std::string token;
};

struct Webhook {
  std::string id;
  std::string url;
  std::optional<std::string> last_error;
  std::optional<std::string> last_sent_at;
};

// The new hook's signing secret: shown once, never kept here.
struct CreatedWebhook {
  std::optional<std::string> secret;
};

// One online workspace the account can link this device to.
struct WorkspaceChoice {
  std::string id;
  std::string name;
  std::string role;
  bool on_this_device = false;
  bool active = false;
};

enum class SyncState : std::uint8_t { Idle, Ok, Offline, SignedOut, Error };

struct SyncHealth {
  SyncState state = SyncState::Idle;
  std::optional<std::string> message;
};

struct SyncStatus {
  bool signed_in = false;
  bool encrypted = false;
  std::optional<std::string> email;
  std::optional<std::string> server;
  std::optional<std::string> workspace;
  std::uint64_t pending = 0;
  std::optional<SyncHealth> health;  // none before the first sync run
};

struct SyncResult {
  std::uint64_t pushed = 0;
  std::uint64_t pulled = 0;
  std::uint64_t changed = 0;
  std::optional<std::string> push_error;
};

// The argument of `sign_in`. Read only through read_sign_in_args.
struct SignInArgs {
  std::string server;
  std::string email;
  Secret password;
  bool register_account = false;  // true: create the account
};

// Readers of the records that carry secrets. Their failure texts never
// show the content of a string that was read, wherever it stood.
std::expected<SessionResponse, JsonError> read_session_response(std::string_view text);
std::expected<SessionResponse, JsonError> read_session_response(const json::Value& value);
std::expected<SignInArgs, JsonError> read_sign_in_args(std::string_view text);
std::expected<SignInArgs, JsonError> read_sign_in_args(const json::Value& value);

// A reader's failure message with every string shown in it blanked out.
std::string redact_string_contents(std::string_view message);

// The service's base address as `sign_in` uses it: trimmed, without
// trailing "/"; nothing left is Invalid.
Result<std::string> normalize_server(std::string_view server);

// The link a new member follows to accept an invitation.
std::string invite_link(std::string_view server, std::string_view token);
// The detail of the internal failure when an invitation came back without a token.
inline constexpr std::string_view kNoInviteToken = "the server did not return an invite";

// One entry of the service's workspace list as a choice; none when the
// entry has no `id` string. `on_this_device` and `active` are left false
// for the caller, who knows the local store.
std::optional<WorkspaceChoice> workspace_choice_from_entry(const json::Value& entry);

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::Account)
WENLO_JSON_TYPE(wenlo::ServerError)
WENLO_JSON_TYPE(wenlo::Member)
WENLO_JSON_TYPE(wenlo::Invite)
WENLO_JSON_TYPE(wenlo::AccountSession)
WENLO_JSON_TYPE(wenlo::PasswordChanged)
WENLO_JSON_TYPE(wenlo::AccountName)
WENLO_JSON_TYPE(wenlo::PendingInvite)
WENLO_JSON_TYPE(wenlo::ApiToken)
WENLO_JSON_TYPE(wenlo::CreatedApiToken)
WENLO_JSON_TYPE(wenlo::Webhook)
WENLO_JSON_TYPE(wenlo::CreatedWebhook)
WENLO_JSON_TYPE(wenlo::WorkspaceChoice)
WENLO_JSON_ENUM(wenlo::SyncState, "SyncState", "idle", "ok", "offline", "signed-out", "error")
WENLO_JSON_TYPE(wenlo::SyncHealth)
WENLO_JSON_TYPE(wenlo::SyncStatus)
WENLO_JSON_TYPE(wenlo::SyncResult)
