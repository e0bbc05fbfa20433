/*
 * Runs the account's requests as coroutines: stored settings and tokens are handled on the pool,
 * the HTTP exchange is awaited, and the answer becomes a value or an AppError. sign_in saves the
 * session the service returns and sign_out erases it. The other flows load the stored session
 * first and send its access token as the bearer.
 */
#include "online/client/account_flows.hpp"

#include "core/store/settings.hpp"
#include "online/client/addresses.hpp"
#include "online/client/service_api.hpp"
#include "online/client/session_store.hpp"
#include "online/http/address.hpp"

namespace wenlo::online {

// Registration and sign-in differ in the path alone; body, answer and saving are the same. Nothing
// is stored until the answer has been read as a session, so a refused attempt leaves the stored
// one as it was.
awaitable<AppResult<Account>> sign_in(SyncEngine& engine, Store store, SignInArgs args) {
  auto server = normalize_server(args.server);
  if (!server) co_return app_fail(AppError(std::move(server.error())));
  // Passwords and tokens cross a network only under TLS.
  if (!allowed_service_address(*server)) co_return app_fail(AppError::invalid(std::string(kHttpsOnly)));
  json::Value body = json::Value::object();
  body["email"] = args.email;
  body["password"] = args.password.reveal();
  body["device"] = device_name();
  const char* path = args.register_account ? "/api/auth/register" : "/api/auth/login";
  std::string url = *server + path;
  std::optional<json::Value> payload = std::move(body);
  // No bearer goes along, as there is no session yet: the credentials are in the body.
  auto answer = co_await send_request(engine, Method::Post, url, kNoBearer, payload);
  if (!answer) co_return app_fail(std::move(answer.error()));
  auto session = read_session_answer(*answer);
  if (!session) co_return app_fail(std::move(session.error()));
  // Takes the server and session over by move, so the locals must not be used below. The engine is
  // held by reference and has to outlive the job on the pool.
  auto save = [&engine, store, server = *server, session = std::move(*session)] {
    return save_session(engine, store, server, session);
  };
  auto saved = co_await on_pool(engine, save);
  co_return saved;
}

namespace {

// What sign-out still needs once the stored copies are gone: the address to call and the refresh
// token to hand in.
struct SignOutStart {
  std::optional<std::string> server;
  std::optional<Secret> refresh;
};

// Reads first and overwrites afterwards, since the writes destroy what the logout request has to
// send. The session mutex is held throughout, so other code taking it does not meet a half-erased
// session.
AppResult<SignOutStart> forget_session(SyncEngine& engine, const Store& store) {
  std::lock_guard lock(engine.session_mutex());
  // Declared after the lock and so destroyed before it: the change ends while the mutex is still
  // held.
  SessionMemory::Change change(engine.session_memory());
  SignOutStart start;
  start.server = APP_TRY(read_setting(store, setting::kSyncServerUrl));
  start.refresh = APP_TRY(read_session_token(engine, store, TokenKind::Refresh));
  APP_TRY(store_session_token(engine, TokenKind::Access, ""));
  APP_TRY(store_session_token(engine, TokenKind::Refresh, ""));
  // The server's address is not among these keys, so it stays stored after sign-out. The tokens
  // were overwritten first: an error here comes when they are already gone.
  for (std::string_view key : {setting::kSyncSessionId, setting::kSyncAccountEmail, setting::kSyncRemoteWorkspace})
    APP_TRY(write_setting(store, key, ""));
  return start;
}

}  // namespace

// Forgets locally first and calls the service second, so an unreachable service cannot keep the
// user signed in on this machine. A failure to forget is returned, and then no request is sent.
awaitable<AppResult<void>> sign_out(SyncEngine& engine, Store store) {
  auto forget = [&engine, store] { return forget_session(engine, store); };
  auto start = co_await on_pool(engine, forget);
  if (!start) co_return app_fail(std::move(start.error()));
  // The service is told when an address is stored; whatever it answers, the session is gone here.
  if (start->server && !start->server->empty()) {
    json::Value body = json::Value::object();
    body["refreshToken"] = start->refresh ? start->refresh->reveal() : std::string();
    std::string url = *start->server + "/api/auth/logout";
    std::optional<json::Value> payload = std::move(body);
    (void)co_await send_request(engine, Method::Post, url, kNoBearer, payload);
  }
  // Reached with or without a server to tell, and after the request has ended.
  engine.session_signal().raise();
  co_return AppResult<void>{};
}

namespace {

// load_session, then one bearer request, mapped.
awaitable<AppResult<json::Value>> account_request(SyncEngine& engine, const ServiceSession& session, Method method,
                                                  const std::string& path, const std::optional<json::Value>& body) {
  // Session, path and body are references used across a suspension, so the callers keep them as
  // named locals until their await is done.
  std::string url = session.server_url + path;
  std::string bearer = session.access_token.reveal();
  auto answer = co_await send_request(engine, method, url, bearer, body);
  if (!answer) co_return app_fail(std::move(answer.error()));
  co_return read_answer(*answer);
}

}  // namespace

// Reads session and refresh token in one job on the pool, where the flows below need the session
// alone. The refresh token travels in the body beside both passwords.
awaitable<AppResult<json::Value>> change_password(SyncEngine& engine, Store store, Secret current_password,
                                                  Secret new_password) {
  struct Start {
    ServiceSession session;
    std::string refresh;
  };
  auto read_start = [&engine, store]() -> AppResult<Start> {
    auto session = APP_TRY(load_session(engine, store));
    auto refresh = APP_TRY(read_session_token(engine, store, TokenKind::Refresh));
    return Start{std::move(session), refresh ? refresh->reveal() : std::string()};
  };
  auto start = co_await on_pool(engine, read_start);
  if (!start) co_return app_fail(std::move(start.error()));
  json::Value body = json::Value::object();
  body["currentPassword"] = current_password.reveal();
  body["newPassword"] = new_password.reveal();
  body["refreshToken"] = start->refresh;
  const std::string path = "/api/auth/password";
  std::optional<json::Value> payload = std::move(body);
  auto answer = co_await account_request(engine, start->session, Method::Post, path, payload);
  co_return answer;
}

void mark_current_session(json::Value& sessions, std::string_view session_id) {
  if (!sessions.is_array()) return;
  for (auto& element : sessions) {
    if (!element.is_object()) continue;
    auto id = element.find("id");
    // Without a known session id nothing is marked, not even an element whose own id is empty. The
    // test for a string has to come before get_ref, which needs one.
    bool current = !session_id.empty() && id != element.end() && id->is_string() &&
                   id->get_ref<const std::string&>() == session_id;
    // Written for false as well, so each object carries the field, and a value the service sent
    // under that name is replaced.
    element["current"] = current;
  }
}

// Fetches the list and marks it on this side, by comparing each id with that of the stored
// session. An error answer is returned before the marking, which needs a value.
awaitable<AppResult<json::Value>> account_sessions(SyncEngine& engine, Store store) {
  auto session = co_await current_session(engine, store);
  if (!session) co_return app_fail(std::move(session.error()));
  const std::string path = "/api/auth/sessions";
  const std::optional<json::Value> none;
  auto answer = co_await account_request(engine, *session, Method::Get, path, none);
  if (!answer) co_return answer;
  mark_current_session(*answer, session->session_id);
  co_return answer;
}

awaitable<AppResult<void>> revoke_account_session(SyncEngine& engine, Store store, std::string id) {
  auto session = co_await current_session(engine, store);
  if (!session) co_return app_fail(std::move(session.error()));
  // The id is escaped to stay one segment: "a/b" becomes "a%2Fb" and cannot lead to a different
  // path.
  const std::string path = "/api/auth/sessions/" + escape_path_segment(id);
  const std::optional<json::Value> none;
  auto answer = co_await account_request(engine, *session, Method::Delete, path, none);
  // Only the failure is passed on; what a successful answer contains is dropped.
  if (!answer) co_return app_fail(std::move(answer.error()));
  co_return AppResult<void>{};
}

// Sends the new name as the one field of a PATCH and returns the service's answer, or its error,
// as it came. Nothing is written to the local store here.
awaitable<AppResult<json::Value>> rename_me(SyncEngine& engine, Store store, std::string display_name) {
  auto session = co_await current_session(engine, store);
  if (!session) co_return app_fail(std::move(session.error()));
  json::Value body = json::Value::object();
  body["displayName"] = std::move(display_name);
  const std::string path = "/api/me";
  std::optional<json::Value> payload = std::move(body);
  auto answer = co_await account_request(engine, *session, Method::Patch, path, payload);
  co_return answer;
}

}  // namespace wenlo::online
