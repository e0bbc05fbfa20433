/*
 * Maps the records exchanged with the online service and the front-end to their JSON keys, and
 * holds the functions that work on them. A RecordDef pairs keys with member pointers, and the
 * macro after most of them defines the codec for that type. SessionResponse and SignInArgs carry a
 * Secret and have no such macro: their readers go through read_redacted, which blanks quoted
 * strings out of a failure message before returning it. The rest cleans a server address, builds
 * an invitation link and turns a loosely shaped workspace entry into a choice with fallback
 * values.
 */
#include "core/messages/service.hpp"

#include "core/json/record.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/util/unicode.hpp"

using namespace wenlo;
using json::field;
using json::field_default;

// The pattern the records below repeat: `field` takes the JSON key first and the member second, so
// "displayName" belongs to display_name. A member can be renamed freely, but a changed key changes
// what the other side must send or expect.
template <>
struct wenlo::json::RecordDef<Account> {
  static constexpr std::string_view name = "Account";
  static constexpr auto fields = std::make_tuple(field("id", &Account::id), field("email", &Account::email),
                                                 field("displayName", &Account::display_name));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Account)

template <>
struct wenlo::json::RecordDef<SessionResponse> {
  // No WENLO_JSON_DEFINE_RECORD follows, because the tokens are Secret, whose codec reads but has
  // no write; read_redacted uses RecordCodec directly instead.
  static constexpr std::string_view name = "SessionResponse";
  // "sessionId" is the one key here with a default, so an answer without it still reads and leaves
  // session_id empty.
  static constexpr auto fields = std::make_tuple(
      field("accessToken", &SessionResponse::access_token), field("refreshToken", &SessionResponse::refresh_token),
      field_default("sessionId", &SessionResponse::session_id), field("user", &SessionResponse::user));
};

template <>
struct wenlo::json::RecordDef<ServerError> {
  static constexpr std::string_view name = "ServerError";
  static constexpr auto fields = std::make_tuple(field("code", &ServerError::code), field("message", &ServerError::message));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ServerError)

template <>
struct wenlo::json::RecordDef<Member> {
  static constexpr std::string_view name = "Member";
  static constexpr auto fields = std::make_tuple(field("userId", &Member::user_id), field("email", &Member::email),
                                                 field("displayName", &Member::display_name),
                                                 field("role", &Member::role));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Member)

template <>
struct wenlo::json::RecordDef<Invite> {
  static constexpr std::string_view name = "Invite";
  static constexpr auto fields = std::make_tuple(field("email", &Invite::email), field("role", &Invite::role),
                                                 field("link", &Invite::link), field("token", &Invite::token));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Invite)

template <>
struct wenlo::json::RecordDef<AccountSession> {
  static constexpr std::string_view name = "AccountSession";
  static constexpr auto fields =
      std::make_tuple(field("id", &AccountSession::id), field("label", &AccountSession::label),
                      field("current", &AccountSession::current), field("createdAt", &AccountSession::created_at));
};
WENLO_JSON_DEFINE_RECORD(wenlo::AccountSession)

template <>
struct wenlo::json::RecordDef<PasswordChanged> {
  static constexpr std::string_view name = "PasswordChanged";
  static constexpr auto fields = std::make_tuple(field("signedOutElsewhere", &PasswordChanged::signed_out_elsewhere));
};
WENLO_JSON_DEFINE_RECORD(wenlo::PasswordChanged)

template <>
struct wenlo::json::RecordDef<AccountName> {
  static constexpr std::string_view name = "AccountName";
  static constexpr auto fields = std::make_tuple(field("displayName", &AccountName::display_name));
};
WENLO_JSON_DEFINE_RECORD(wenlo::AccountName)

template <>
struct wenlo::json::RecordDef<PendingInvite> {
  static constexpr std::string_view name = "PendingInvite";
  static constexpr auto fields =
      std::make_tuple(field("id", &PendingInvite::id), field("email", &PendingInvite::email),
                      field("role", &PendingInvite::role), field("expiresAt", &PendingInvite::expires_at));
};
WENLO_JSON_DEFINE_RECORD(wenlo::PendingInvite)

template <>
struct wenlo::json::RecordDef<ApiToken> {
  static constexpr std::string_view name = "ApiToken";
  static constexpr auto fields = std::make_tuple(field("id", &ApiToken::id), field("name", &ApiToken::name),
                                                 field("hint", &ApiToken::hint), field("scope", &ApiToken::scope));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ApiToken)

template <>
struct wenlo::json::RecordDef<CreatedApiToken> {
  static constexpr std::string_view name = "CreatedApiToken";
  // A plain string rather than a Secret: a Secret has no JSON writer, so the token could not be
  // passed on to the front-end.
  static constexpr auto fields = std::make_tuple(field("token", &CreatedApiToken::token));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CreatedApiToken)

template <>
struct wenlo::json::RecordDef<Webhook> {
  static constexpr std::string_view name = "Webhook";
  static constexpr auto fields =
      std::make_tuple(field("id", &Webhook::id), field("url", &Webhook::url),
                      field("lastError", &Webhook::last_error), field("lastSentAt", &Webhook::last_sent_at));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Webhook)

template <>
struct wenlo::json::RecordDef<CreatedWebhook> {
  static constexpr std::string_view name = "CreatedWebhook";
  static constexpr auto fields = std::make_tuple(field("secret", &CreatedWebhook::secret));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CreatedWebhook)

template <>
struct wenlo::json::RecordDef<WorkspaceChoice> {
  static constexpr std::string_view name = "WorkspaceChoice";
  static constexpr auto fields = std::make_tuple(
      field("id", &WorkspaceChoice::id), field("name", &WorkspaceChoice::name), field("role", &WorkspaceChoice::role),
      field("onThisDevice", &WorkspaceChoice::on_this_device), field("active", &WorkspaceChoice::active));
};
WENLO_JSON_DEFINE_RECORD(wenlo::WorkspaceChoice)

template <>
struct wenlo::json::RecordDef<SyncHealth> {
  static constexpr std::string_view name = "SyncHealth";
  static constexpr auto fields =
      std::make_tuple(field("state", &SyncHealth::state), field("message", &SyncHealth::message));
};
WENLO_JSON_DEFINE_RECORD(wenlo::SyncHealth)

template <>
struct wenlo::json::RecordDef<SyncStatus> {
  static constexpr std::string_view name = "SyncStatus";
  // `health` nests a whole SyncHealth record, so its keys are those of the definition above; a
  // change there also changes this answer.
  static constexpr auto fields = std::make_tuple(
      field("signedIn", &SyncStatus::signed_in), field("encrypted", &SyncStatus::encrypted),
      field("email", &SyncStatus::email), field("server", &SyncStatus::server),
      field("workspace", &SyncStatus::workspace), field("pending", &SyncStatus::pending),
      field("health", &SyncStatus::health));
};
WENLO_JSON_DEFINE_RECORD(wenlo::SyncStatus)

template <>
struct wenlo::json::RecordDef<SyncResult> {
  static constexpr std::string_view name = "SyncResult";
  static constexpr auto fields =
      std::make_tuple(field("pushed", &SyncResult::pushed), field("pulled", &SyncResult::pulled),
                      field("changed", &SyncResult::changed), field("pushError", &SyncResult::push_error));
};
WENLO_JSON_DEFINE_RECORD(wenlo::SyncResult)

template <>
struct wenlo::json::RecordDef<SignInArgs> {
  static constexpr std::string_view name = "SignInArgs";
  // `register` is a reserved word in C++, hence the member register_account under the key
  // "register". Left out, it stays false, which means signing in to an existing account.
  static constexpr auto fields =
      std::make_tuple(field("server", &SignInArgs::server), field("email", &SignInArgs::email),
                      field("password", &SignInArgs::password), field_default("register", &SignInArgs::register_account));
};
// Its TypeScript form only: it is read through read_sign_in_args.
template const bool wenlo::json::shape_added<wenlo::json::RecordShape<SignInArgs>, SignInArgs>;

namespace wenlo {

namespace {

// Must match, space and opening quote included, how the readers introduce a string in their
// messages; if that wording changed, redact_string_contents would find nothing to blank.
constexpr std::string_view kShownString = "string \"";

// Reads a secret-carrying record; a failure keeps its position but loses
// every string content its message would show.
template <class T, class Reader>
std::expected<T, JsonError> read_redacted(Reader& r) {
  // Filled in place, and dropped with whatever was already read when the reading fails.
  T out{};
  // `finish` runs only after the record itself was read, and both must succeed; either failure
  // leaves its error in the reader.
  if (json::RecordCodec<T>::read(r, out) && r.finish()) return out;
  JsonError e = r.error();
  // Only the message is replaced, so the rest of the error, such as its position, still helps to
  // find the fault in the input.
  e.message = redact_string_contents(e.message);
  return std::unexpected(std::move(e));
}

}  // namespace

// Copies the message piece by piece, swapping each shown string for a fixed mark. For example,
// `bad string "a\"b" here` becomes `bad string "<redacted>" here`.
std::string redact_string_contents(std::string_view message) {
  // A reader shows a string as `string "..."` with '"' and '\' escaped, so
  // the first unescaped quote ends it.
  std::string out;
  // Start of the text not yet copied; it moves past one shown string per round.
  std::size_t i = 0;
  for (;;) {
    std::size_t at = message.find(kShownString, i);
    if (at == std::string_view::npos) break;
    out.append(message.substr(i, at - i));
    out += "string \"<redacted>\"";
    // Begins just after the opening quote. A backslash skips two characters, so in `a\"b"` the
    // escaped quote is passed over and the last one ends the string.
    std::size_t j = at + kShownString.size();
    while (j < message.size() && message[j] != '"') j += message[j] == '\\' ? 2 : 1;
    // Steps over the closing quote. If there was none, `i` ends up beyond the message, the next
    // search finds nothing and the unclosed content stays out of the result.
    i = j + 1;
  }
  // The check is needed because `substr` throws when its start lies beyond the end, which `i` does
  // after an unclosed string.
  if (i < message.size()) out.append(message.substr(i));
  return out;
}

std::expected<SessionResponse, JsonError> read_session_response(std::string_view text) {
  json::TextReader r(text);
  return read_redacted<SessionResponse>(r);
}

// For an answer already parsed into a tree; it shares read_redacted with the text form, so both
// blank their failure messages alike.
std::expected<SessionResponse, JsonError> read_session_response(const json::Value& value) {
  json::ValueReader r(value);
  return read_redacted<SessionResponse>(r);
}

std::expected<SignInArgs, JsonError> read_sign_in_args(std::string_view text) {
  json::TextReader r(text);
  return read_redacted<SignInArgs>(r);
}

std::expected<SignInArgs, JsonError> read_sign_in_args(const json::Value& value) {
  json::ValueReader r(value);
  return read_redacted<SignInArgs>(r);
}

Result<std::string> normalize_server(std::string_view server) {
  // White space goes first, since a space after the last slash would hide it from the loop below:
  // " host// " becomes "host".
  std::string_view s = trim_white_space(server);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  // Reached for empty or blank input and also for slashes alone, such as "///".
  if (s.empty()) return fail(invalid_error("Where should Wenlo connect to?"));
  return std::string(s);
}

// Joins the parts as given, so `server` should come from normalize_server: "host" and "abc" give
// "host/invite/abc", while "host/" would give a double slash.
std::string invite_link(std::string_view server, std::string_view token) {
  std::string link(server);
  link += "/invite/";
  link += token;
  return link;
}

std::optional<WorkspaceChoice> workspace_choice_from_entry(const json::Value& entry) {
  // Gives a pointer to the string inside `entry`, without copying, or null when the entry is not
  // an object, the key is missing or its value is not a string. The pointers are good only while
  // `entry` lives unchanged.
  auto text = [&](const char* key) -> const std::string* {
    if (!entry.is_object()) return nullptr;
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string* id = text("id");
  // Without an id there is nothing to link to, so the entry is refused; a number as id counts as
  // missing too.
  if (!id) return std::nullopt;
  const std::string* name = text("name");
  const std::string* role = text("role");
  // Name and role only fall back: an entry with just the id "w1" becomes "w1", "Workspace",
  // "member". The values are positional, so they must follow the member order of WorkspaceChoice.
  return WorkspaceChoice{*id, name ? *name : "Workspace", role ? *role : "member", false, false};
}

}  // namespace wenlo
