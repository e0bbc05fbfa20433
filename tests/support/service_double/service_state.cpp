/*
 * Answers a workspace service's HTTP requests from memory: accounts, sessions, browser sign-in,
 * and workspaces with members, an operation log, invitations, tokens and webhooks. handle splits
 * the target, takes mutex_ and calls route, which serves the sign-in paths first, then checks the
 * bearer token through authorized and hands the rest to the method for that path. The methods
 * below route take no lock themselves and rely on the caller holding it. issue_session and refresh
 * fill access_, which authorized and admit_live read. snapshot and restore carry accounts,
 * sessions and workspaces to JSON and back, so a restarted double can go on where it stopped.
 */
#include "service_double/service_state.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "core/base/timestamp.hpp"
#include "core/util/random.hpp"

namespace wenlo::service_double {

namespace {

using json::Value;

// Encodes 32 random bytes as 43 URL-safe base64 characters, so a token can go into a query string
// or a path without escaping. Callers cut ids from it with substr: 16 characters for sessions and
// list entries, 20 for users.
std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  secure_random_bytes(bytes);
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // ENCODED_LEN counts the terminating NUL, so the string starts at 44 characters; this cuts it to
  // the 43 that belong to the token. With the NUL left in, comparisons and JSON output would carry
  // it along.
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Tokens and codes are kept only as hashes.
std::string token_hash(std::string_view token) {
  std::array<unsigned char, 32> digest{};
  // No key is passed, so the same token gives the same hash in each run; hashes written by
  // snapshot still match after restore.
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  // 32 bytes become 64 hex digits, plus one place for the NUL that sodium_bin2hex writes and
  // pop_back removes again.
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

std::string hash_password(std::string_view password) {
  std::array<char, crypto_pwhash_STRBYTES> out{};
  // The smallest work factors: a double need not slow tests down, only hash for real.
  if (crypto_pwhash_str(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0)
    return {};
  // The result is a NUL-terminated text that holds the salt and the work factors besides the hash,
  // so password_matches needs nothing else stored. A failure gives an empty string instead, which
  // password_matches refuses for whatever password is offered.
  return out.data();
}

// An account made by the browser sign-in has an empty hash, so the first test keeps password login
// closed to it.
bool password_matches(const std::string& hash, std::string_view password) {
  return !hash.empty() && crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The SHA-256 of the verifier as unpadded URL-safe base64, the S256 method of PKCE. 32 bytes give
// 43 characters, the length dovetrim_start demands of a challenge.
std::string challenge_of(std::string_view verifier) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  std::string out(sodium_base64_ENCODED_LEN(digest.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), digest.data(), digest.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::strlen(out.c_str()));
  return out;
}

Response ok(const Value& v, unsigned status = 200) { return Response{status, json::write(v)}; }

// Reads a string field, and gives nullopt alike for a body that is no object, a missing key and a
// value of another type. An empty string counts as present, so callers that mind must test for it
// themselves.
std::optional<std::string> text(const Value& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Response bad_request(std::string_view what) { return refuse(400, "bad-request", what); }

// Turns "%2F" into "/" and leaves a '%' without two hex digits after it as it stands, so "100%"
// comes back unchanged. The digits are checked first because std::stoi throws on text it can't
// read. A '+' stays a '+'.
std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The roles a request may name. Both places that look here refuse "owner" separately, since
// ownership changes hands only through the "owner" call.
constexpr std::array<std::string_view, 4> kRoles = {"guest", "member", "admin", "owner"};

bool manages(const std::string* role) { return role && (*role == "owner" || *role == "admin"); }

// Splits at '&' and '=' before decoding, so an escaped "%26" inside a value doesn't cut it in two.
// "/x?a=1&b" gives a = "1" and b = "", and of a repeated key the last value stays.
std::map<std::string, std::string> query_of(std::string_view target) {
  std::map<std::string, std::string> query;
  std::size_t q = target.find('?');
  if (q == std::string_view::npos) return query;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view piece = rest.substr(0, amp);
    std::size_t eq = piece.find('=');
    query[percent_decode(piece.substr(0, eq))] = eq == std::string_view::npos ? "" : percent_decode(piece.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return query;
}

}  // namespace

// The one shape of a JSON refusal: a code for programs to test and a message for people to read.
Response refuse(unsigned status, std::string_view code, std::string_view message) {
  Value v = Value::object();
  v["code"] = code;
  v["message"] = message;
  return Response{status, json::write(v)};
}

// Without a clock of the caller's, the system clock in whole seconds since the epoch is used;
// passing one lets a test move time by itself.
ServiceState::ServiceState(std::int64_t token_ttl_seconds, std::function<std::int64_t()> now)
    : ttl_(token_ttl_seconds), now_(now ? std::move(now) : [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
      }) {
  // sodium_init gives 1 when the library was already set up, so only a negative result is a
  // failure, and a second ServiceState in the process is fine.
  if (sodium_init() < 0) std::abort();
}

void ServiceState::set_base_url(std::string base_url) {
  std::lock_guard lock(mutex_);
  base_url_ = std::move(base_url);
}

void ServiceState::expire_access_tokens() {
  std::lock_guard lock(mutex_);
  // The entries stay and only their time is set to 0, which authorized takes as past. Sessions and
  // refresh tokens aren't touched, so a client can still get a new access token through refresh.
  for (auto& [hash, access] : access_) access.expires = 0;
}

void ServiceState::set_browser_account(std::string email, std::string display_name) {
  std::lock_guard lock(mutex_);
  browser_email_ = std::move(email);
  browser_name_ = std::move(display_name);
}

Response ServiceState::handle(const Request& request) {
  std::string_view target = request.target;
  std::size_t q = target.find('?');
  std::string_view raw_path = target.substr(0, q);
  std::vector<std::string> path;
  // Starts behind the leading slash and runs while i <= size, so a trailing slash yields one more,
  // empty segment: "/api/me" gives {"api", "me"}, "/api/" gives {"api", ""}. Each segment is
  // decoded after the split, which keeps an escaped slash within its segment.
  for (std::size_t i = 1; i <= raw_path.size();) {
    std::size_t end = raw_path.find('/', i);
    if (end == std::string_view::npos) end = raw_path.size();
    path.push_back(percent_decode(raw_path.substr(i, end - i)));
    i = end + 1;
  }
  auto query = query_of(target);
  std::lock_guard lock(mutex_);
  return route(request, path, query);
}

// Admits a live connection by the token, workspace and device in its query. It builds a Request
// around the token so that authorized applies the same checks as for a plain call, then requires
// membership of the workspace.
std::expected<LiveMember, Response> ServiceState::admit_live(std::string_view target) {
  auto query = query_of(target);
  std::lock_guard lock(mutex_);
  Response refusal;
  // operator[] adds a missing parameter as an empty string, and authorized refuses an empty
  // bearer, so a target without a token ends here with a 401.
  auto user = authorized(Request{"GET", std::string(target), query["token"], {}}, refusal);
  if (!user) return std::unexpected(refusal);
  auto it = workspaces_.find(query["workspace"]);
  if (it == workspaces_.end()) return std::unexpected(refuse(404, "workspace-not-found", "That workspace isn't there any more."));
  if (!role_of(it->second, (*user)->id))
    return std::unexpected(refuse(403, "not-a-member", "You're not a member of that workspace."));
  // The lookup can't fail: authorized has just found this hash, and the lock has been held since.
  return LiveMember{it->second.id, access_.at(token_hash(query["token"])).session_id, (*user)->id,
                    (*user)->display_name, query["device"]};
}

void ServiceState::set_push_listener(PushListener listener) {
  std::lock_guard lock(mutex_);
  push_listener_ = std::move(listener);
}

// Finds the user behind the bearer token by way of its access entry and that entry's session;
// refusal is written only when nullopt is returned. The pointer leads into users_, so it sees
// later changes to the account, such as a new password hash.
std::optional<const ServiceState::User*> ServiceState::authorized(const Request& request, Response& refusal) {
  auto it = access_.find(token_hash(request.bearer));
  // The moment of expiry already counts as expired: with a lifetime of 900 a token issued at 1000
  // has expires = 1900, passes at 1899 and is refused at 1900.
  if (request.bearer.empty() || it == access_.end() || it->second.expires <= now_() ||
      !sessions_.contains(it->second.session_id)) {
    refusal = refuse(401, "unauthorized", "Sign in again.");
    return std::nullopt;
  }
  return &users_.at(sessions_.at(it->second.session_id).user_id);
}

ServiceState::User* ServiceState::user_by_id(const std::string& id) {
  auto it = users_.find(id);
  return it == users_.end() ? nullptr : &it->second;
}

// The order of the tests matters: paths that must work without a bearer token come before the call
// to authorized, and what follows it may rely on a known user. A body that isn't JSON is refused
// before the path is looked at.
Response ServiceState::route(const Request& request, const std::vector<std::string>& path,
                             const std::map<std::string, std::string>& query) {
  const std::string& m = request.method;
  Value body = Value::object();
  if (!request.body.empty()) {
    auto parsed = json::parse(request.body);
    if (!parsed) return bad_request("The request is not JSON.");
    body = std::move(*parsed);
  }
  // Compares the method and the segments one by one; "*" stands for a single segment of whatever
  // content, so the number of segments must still agree.
  auto is = [&](std::string_view method, std::initializer_list<std::string_view> p) {
    if (m != method || path.size() != p.size()) return false;
    std::size_t i = 0;
    for (auto part : p) {
      if (part != "*" && path[i] != part) return false;
      ++i;
    }
    return true;
  };
  if (is("POST", {"api", "auth", "register"})) return register_account(body);
  if (is("POST", {"api", "auth", "login"})) return login(body);
  if (is("POST", {"api", "auth", "refresh"})) return refresh(body);
  if (is("POST", {"api", "auth", "logout"})) return logout(body);
  if (is("POST", {"api", "auth", "dovetrim", "start"})) return dovetrim_start(request, body);
  if (is("POST", {"api", "auth", "dovetrim", "finish"})) return dovetrim_finish(body);
  if (is("GET", {"auth", "dovetrim", "begin"})) return dovetrim_begin(query);
  // The browser's page lies outside "api" and had to be matched above this line.
  if (path.empty() || path[0] != "api") return refuse(404, "not-found", "There is nothing here.");

  Response refusal;
  auto user = authorized(request, refusal);
  if (!user) return refusal;
  if (is("POST", {"api", "auth", "password"})) return change_password(**user, body);
  if (is("GET", {"api", "auth", "sessions"})) return list_sessions(**user);
  if (is("DELETE", {"api", "auth", "sessions", "*"})) return revoke_session(**user, path[3]);
  if (is("PATCH", {"api", "me"})) return rename((*user)->id, body);
  if (path.size() == 2 && path[1] == "workspaces") return workspaces(**user, request, body);
  // workspace_call reads path[2] and path[3] without a check, so at least four segments are needed
  // here; with exactly three the request falls through to the 404.
  if (path.size() >= 4 && path[1] == "workspaces") return workspace_call(**user, request, path, query, body);
  if (is("POST", {"api", "invites", "accept"})) {
    auto token = text(body, "token");
    if (!token) return bad_request("Which invitation?");
    for (auto& [id, w] : workspaces_) {
      for (auto it = w.invites.begin(); it != w.invites.end(); ++it) {
        if ((*it)["tokenHash"] != token_hash(*token)) continue;
        // The role is copied out before erase destroys the entry it is read from.
        std::string role = (*it)["role"];
        w.invites.erase(it);
        // The invitation is used up either way, but someone who is a member already keeps the role
        // they have; an owner who accepts a guest invitation stays owner.
        if (!role_of(w, (*user)->id)) w.members.emplace_back((*user)->id, role);
        Value v = Value::object();
        v["id"] = w.id;
        v["name"] = w.name;
        return ok(v);
      }
    }
    return refuse(404, "invite-not-found", "That invitation has expired or was already used.");
  }
  return refuse(404, "not-found", "There is nothing here.");
}

// Opens a session for a user who has proved who they are and answers with both tokens. This answer
// is where the client gets them in plain form, as only their hashes go into sessions_ and access_.
Response ServiceState::issue_session(const User& user, std::string label) {
  Session s{random_token().substr(0, 16), user.id, std::move(label),
            Timestamp::from_parts(now_(), 0).to_text(), ""};
  std::string access = random_token();
  std::string refresh = random_token();
  s.refresh_hash = token_hash(refresh);
  access_[token_hash(access)] = Access{s.id, now_() + ttl_};
  Value v = Value::object();
  v["accessToken"] = access;
  v["refreshToken"] = refresh;
  v["sessionId"] = s.id;
  v["user"] = Value{{"id", user.id}, {"email", user.email}, {"displayName", user.display_name}};
  // Stored last, because the answer and the access entry above still read s.
  sessions_[s.id] = std::move(s);
  return ok(v);
}

Response ServiceState::register_account(const Value& body) {
  auto email = text(body, "email");
  auto password = text(body, "password");
  if (!email || email->find('@') == std::string::npos) return refuse(400, "invalid-email", "Enter your e-mail address.");
  if (!password || password->size() < 8) return refuse(400, "weak-password", "Use at least 8 characters for your password.");
  // Addresses are compared byte for byte, so a different case makes a different account.
  for (const auto& [id, u] : users_)
    if (u.email == *email) return refuse(409, "email-taken", "That e-mail address already has an account.");
  User u{random_token().substr(0, 20), *email, email->substr(0, email->find('@')), hash_password(*password)};
  std::string id = u.id;
  users_[id] = std::move(u);
  return issue_session(users_[id], text(body, "device").value_or(""));
}

Response ServiceState::login(const Value& body) {
  auto email = text(body, "email");
  auto password = text(body, "password");
  // An unknown address and a wrong password both run out of this loop and get the same answer, so
  // a caller can't tell from it which of the two was wrong.
  for (const auto& [id, u] : users_) {
    if (email && u.email == *email && password && password_matches(u.password_hash, *password))
      return issue_session(u, text(body, "device").value_or(""));
  }
  // A wrong password is a sentence to show, not a lost session.
  return refuse(401, "invalid-credentials", "That e-mail address and password don't match.");
}

// Trades a refresh token for a new pair within the same session, whose id stays the same. Sending
// the used token again finds no session and gets a 401, so a client must store the new one before
// it drops the answer.
Response ServiceState::refresh(const Value& body) {
  auto token = text(body, "refreshToken");
  if (!token) return refuse(401, "unauthorized", "Sign in again.");
  std::string hash = token_hash(*token);
  for (auto& [id, s] : sessions_) {
    if (s.refresh_hash != hash) continue;
    std::string refresh = random_token();
    std::string access = random_token();
    s.refresh_hash = token_hash(refresh);  // the used one is spent
    // This adds an entry and removes none: access tokens issued earlier for the session last until
    // their own expiry.
    access_[token_hash(access)] = Access{s.id, now_() + ttl_};
    const User& u = users_.at(s.user_id);
    Value v = Value::object();
    v["accessToken"] = access;
    v["refreshToken"] = refresh;
    v["sessionId"] = s.id;
    v["user"] = Value{{"id", u.id}, {"email", u.email}, {"displayName", u.display_name}};
    return ok(v);
  }
  return refuse(401, "unauthorized", "Sign in again.");
}

// Ends the session that holds this refresh token. An unknown token is answered the same way, so a
// client may repeat a logout whose answer got lost.
Response ServiceState::logout(const Value& body) {
  auto token = text(body, "refreshToken").value_or("");
  std::string hash = token_hash(token);
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
    if (it->second.refresh_hash != hash) continue;
    // The access entries go first, since the condition reads the session's id through the iterator
    // that the next line invalidates; the break then leaves the loop before it is advanced.
    std::erase_if(access_, [&](const auto& a) { return a.second.session_id == it->first; });
    sessions_.erase(it);
    break;
  }
  return ok(Value::object());
}

Response ServiceState::change_password(const User& user, const Value& body) {
  auto current = text(body, "currentPassword");
  auto next = text(body, "newPassword");
  if (!current || !password_matches(user.password_hash, *current))
    return refuse(403, "wrong-password", "Your current password isn't right.");
  if (!next || next->size() < 8) return refuse(400, "weak-password", "Use at least 8 characters for your password.");
  // The session with this refresh token survives the change. When the client sends none, the
  // user's sessions are all ended, the one making the call included.
  std::string keep_hash = token_hash(text(body, "refreshToken").value_or(""));
  users_[user.id].password_hash = hash_password(*next);
  int ended = 0;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second.user_id == user.id && it->second.refresh_hash != keep_hash) {
      std::erase_if(access_, [&](const auto& a) { return a.second.session_id == it->first; });
      // erase returns the following element, so the loop advances here or in the else branch, but
      // not in both.
      it = sessions_.erase(it);
      ++ended;
    } else {
      ++it;
    }
  }
  return ok(Value{{"signedOutElsewhere", ended}});
}

Response ServiceState::list_sessions(const User& user) {
  Value list = Value::array();
  for (const auto& [id, s] : sessions_) {
    if (s.user_id != user.id) continue;
    Value row = Value::object();
    row["id"] = s.id;
    if (!s.label.empty()) row["label"] = s.label;
    row["createdAt"] = s.created_at;
    list.push_back(std::move(row));
  }
  return ok(list);
}

Response ServiceState::revoke_session(const User& user, const std::string& id) {
  auto it = sessions_.find(id);
  // Another user's session gets the same answer as one that doesn't exist, so ids can't be probed
  // for.
  if (it == sessions_.end() || it->second.user_id != user.id)
    return refuse(404, "session-not-found", "That device is already signed out.");
  std::erase_if(access_, [&](const auto& a) { return a.second.session_id == id; });
  sessions_.erase(it);
  return ok(Value::object());
}

Response ServiceState::rename(const std::string& user_id, const Value& body) {
  auto name = text(body, "displayName");
  std::string trimmed = name.value_or("");
  // Only a test for blank names: for " \t" find_first_not_of gives npos, and erase(0, npos) leaves
  // an empty string. The name itself is stored as it was sent.
  trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
  if (trimmed.empty()) return refuse(400, "invalid-name", "Enter a name.");
  User& u = users_.at(user_id);
  u.display_name = *name;
  return ok(Value{{"id", u.id}, {"email", u.email}, {"displayName", u.display_name}});
}

// First of three steps. The app registers a challenge and a loopback return address here, the
// browser opens the returned url (dovetrim_begin), and the app trades the code it receives for a
// session (dovetrim_finish). Flows aren't part of snapshot, so one under way doesn't outlast a
// restart.
Response ServiceState::dovetrim_start(const Request& request, const Value& body) {
  auto challenge = text(body, "challenge");
  auto return_uri = text(body, "return_uri");
  if (!challenge || challenge->size() != 43 || !return_uri || !return_uri->starts_with("http://127.0.0.1:"))
    return bad_request("That sign-in can't start.");
  Flow f{*challenge, *return_uri, "", "", false};
  // To link an account the caller must be signed in already. Setting link_user here makes
  // dovetrim_begin keep this user rather than look up the browser's account.
  if (body.is_object() && body.value("link", false)) {
    Response refusal;
    auto user = authorized(request, refusal);
    if (!user) return refusal;
    f.link_user = (*user)->id;
  }
  std::string flow = random_token();
  flows_[flow] = std::move(f);
  Value v = Value::object();
  v["flow"] = flow;
  v["url"] = base_url_ + "/auth/dovetrim/begin?flow=" + flow;
  return ok(v);
}

Response ServiceState::dovetrim_begin(const std::map<std::string, std::string>& query) {
  auto it = query.find("flow");
  if (it == query.end() || !flows_.contains(it->second)) return Response{404, "<p>This sign-in has expired.</p>", "text/html"};
  Flow& f = flows_[it->second];
  // The browser is signed in to the account set by the controls.
  if (f.link_user.empty()) {
    User* found = nullptr;
    for (auto& [id, u] : users_)
      if (u.email == browser_email_) found = &u;
    if (!found) {
      // The browser's account is created on first use, without a password hash, so it can sign in
      // only by this route.
      User u{random_token().substr(0, 20), browser_email_, browser_name_, ""};
      std::string id = u.id;
      users_[id] = std::move(u);
      found = &users_[id];
    }
    f.link_user = found->id;
  }
  std::string code = random_token();
  // Opening the page again replaces the hash, so only the code from the latest visit can finish
  // the flow.
  f.code_hash = token_hash(code);
  Response r{302, "", "text/html"};
  r.location = f.return_uri + "?dovetrim_flow=" + it->second + "&dovetrim_code=" + code;
  return r;
}

Response ServiceState::dovetrim_finish(const Value& body) {
  auto flow = text(body, "flow");
  auto code = text(body, "code");
  auto verifier = text(body, "verifier");
  auto it = flow ? flows_.find(*flow) : flows_.end();
  if (it == flows_.end() || it->second.finished || !code || it->second.code_hash != token_hash(*code))
    return refuse(400, "flow-expired", "This sign-in has expired. Start again in the app.");
  // Only the app that made the challenge knows the verifier, so a code picked up by another
  // program is no use to it. A wrong verifier leaves the flow unfinished, and the right one can
  // still complete it.
  if (!verifier || challenge_of(*verifier) != it->second.challenge)
    return refuse(400, "flow-refused", "This sign-in was started somewhere else.");
  // Marks the flow as spent before the session is issued; a second finish with the same code gets
  // "flow-expired".
  it->second.finished = true;
  return issue_session(users_.at(it->second.link_user), "browser");
}

// Null means not a member. Otherwise the pointer leads into w.members and follows changes made
// there, so it must not be read once that entry has been erased.
const std::string* ServiceState::role_of(const Workspace& w, const std::string& user_id) const {
  for (const auto& [id, role] : w.members)
    if (id == user_id) return &role;
  return nullptr;
}

json::Value ServiceState::member_json(const std::string& user_id, const std::string& role) const {
  const User& u = users_.at(user_id);
  Value v = Value::object();
  v["userId"] = u.id;
  v["email"] = u.email;
  v["displayName"] = u.display_name;
  v["role"] = role;
  return v;
}

Response ServiceState::workspaces(const User& user, const Request& request, const Value& body) {
  if (request.method == "GET") {
    Value list = Value::array();
    for (const auto& [id, w] : workspaces_) {
      if (const std::string* role = role_of(w, user.id))
        list.push_back(Value{{"id", w.id}, {"name", w.name}, {"role", *role}, {"slug", w.slug}});
    }
    return ok(list);
  }
  if (request.method != "POST") return refuse(405, "method", "That can't be done here.");
  auto id = text(body, "id");
  auto name = text(body, "name");
  if (!id || id->empty() || !name) return bad_request("A workspace needs an id and a name.");
  // The client chooses the id, so it may repeat the call: a member gets the existing workspace
  // back with its stored name and slug, and the values sent are ignored. To anyone else the id is
  // taken.
  if (auto it = workspaces_.find(*id); it != workspaces_.end()) {
    if (!role_of(it->second, user.id)) return refuse(409, "workspace-taken", "That workspace belongs to someone else.");
  } else {
    // Whoever creates the workspace is its only member and its owner at first.
    Workspace w{*id, *name, text(body, "slug").value_or(""), {{user.id, "owner"}}, {}, {}, {}, {}, {}};
    workspaces_[*id] = std::move(w);
  }
  const Workspace& w = workspaces_.at(*id);
  return ok(Value{{"id", w.id}, {"name", w.name}, {"slug", w.slug}}, 201);
}

Response ServiceState::workspace_call(const User& user, const Request& request, const std::vector<std::string>& path,
                                      const std::map<std::string, std::string>& query, Value& body) {
  auto it = workspaces_.find(path[2]);
  if (it == workspaces_.end()) return refuse(404, "workspace-not-found", "That workspace isn't there any more.");
  Workspace& w = it->second;
  const std::string* role = role_of(w, user.id);
  if (!role) return refuse(403, "not-a-member", "You're not a member of that workspace.");
  const std::string& m = request.method;
  const std::string& what = path[3];
  std::string item = path.size() > 4 ? path[4] : "";
  if (path.size() > 5) return refuse(404, "not-found", "There is nothing here.");

  if (what == "ops" && path.size() == 4) {
    if (m == "GET") {
      // strtoull gives 0 for text that isn't a number, so a malformed afterSeq reads from the
      // start of the log.
      std::uint64_t after = std::strtoull(query.contains("afterSeq") ? query.at("afterSeq").c_str() : "0", nullptr, 10);
      std::size_t limit = std::strtoull(query.contains("limit") ? query.at("limit").c_str() : "200", nullptr, 10);
      // Ops are kept in seq order: the page is found, and written, without
      // a look at the ones before it, as the log of a real service grows.
      auto from = std::partition_point(w.ops.begin(), w.ops.end(),
                                       [after](const Value& op) { return op["seq"].get<std::uint64_t>() <= after; });
      // Takes at most limit operations and never more than are left. With seqs 3, 4 and 9,
      // afterSeq=4 and limit=200, from points at 9, one is left, and the page holds just that one;
      // afterSeq=9 gives "[]".
      auto to = from + static_cast<std::ptrdiff_t>(std::min<std::size_t>(limit, static_cast<std::size_t>(w.ops.end() - from)));
      std::string page = "[";
      for (auto op = from; op != to; ++op) {
        if (op != from) page += ',';
        page += json::write(*op);
      }
      page += ']';
      return Response{200, std::move(page)};
    }
    if (*role == "guest") return refuse(403, "read-only", "Guests can't change this workspace.");
    if (!body.is_object() || !body.contains("ops") || !body["ops"].is_array()) return bad_request("No operations.");
    std::uint64_t accepted = 0;
    for (Value& op : body["ops"]) {
      auto op_id = text(op, "id");
      if (!op_id) return bad_request("An operation has no id.");
      if (w.op_ids.contains(*op_id)) continue;  // sent before: kept once
      // The server sets seq, whatever the client sent. The counter is shared by all workspaces, so
      // one log can have gaps but still rises, which the search above depends on. If next_seq_ is
      // 7 and two operations arrive, the first known already, the second gets 7 and accepted is 1.
      op["seq"] = next_seq_++;
      w.op_ids.insert(*op_id);
      w.ops.push_back(std::move(op));
      ++accepted;
    }
    // One call per request, and none if the operations were all repeats. It names the sending
    // session, so a listener can tell that one from the others. It runs with mutex_ still held, so
    // a listener must not wait for another thread that needs this state.
    if (accepted > 0 && push_listener_)
      push_listener_(w.id, access_.at(token_hash(request.bearer)).session_id, accepted);
    return ok(Value{{"accepted", accepted}});
  }
  if (what == "members") {
    if (m == "GET" && item.empty()) {
      Value list = Value::array();
      for (const auto& [id, r] : w.members) list.push_back(member_json(id, r));
      return ok(list);
    }
    auto target = std::ranges::find_if(w.members, [&](const auto& p) { return p.first == item; });
    if (item.empty() || target == w.members.end()) return refuse(404, "member-not-found", "That person isn't a member.");
    // Leaving is open to guests and members too, so this comes before the test for managing roles.
    // An owner falls through to "owner-stays" and has to hand the workspace over first.
    if (m == "DELETE" && item == user.id && *role != "owner") {
      w.members.erase(target);
      return ok(Value::object());
    }
    if (!manages(role)) return refuse(403, "forbidden", "Only owners and admins can change members.");
    if (target->second == "owner") return refuse(403, "owner-stays", "The owner can't be removed or demoted.");
    if (m == "DELETE") {
      w.members.erase(target);
      return ok(Value::object());
    }
    auto next = text(body, "role");
    // "owner" is refused here as in invitations, which leaves the handover below as the one call
    // that makes an existing member the owner.
    if (m != "PATCH" || !next || std::ranges::find(kRoles, *next) == kRoles.end() || *next == "owner")
      return refuse(400, "invalid-role", "Choose guest, member or admin.");
    target->second = *next;
    return ok(member_json(target->first, target->second));
  }
  if (what == "owner" && m == "POST") {
    if (*role != "owner") return refuse(403, "forbidden", "Only the owner can hand the workspace over.");
    auto next = text(body, "userId");
    auto target = std::ranges::find_if(w.members, [&](const auto& p) { return next && p.first == *next; });
    if (target == w.members.end()) return refuse(404, "member-not-found", "That person isn't a member.");
    // The old owner is demoted before the new one is named. In this order an owner who names
    // themselves ends up as owner again; the other way round they would be left as admin. Only the
    // role strings change, so target stays valid.
    for (auto& [id, r] : w.members)
      if (r == "owner") r = "admin";
    target->second = "owner";
    Value list = Value::array();
    for (const auto& [id, r] : w.members) list.push_back(member_json(id, r));
    return ok(list);
  }
  // Invitations, API tokens and webhooks: lists that owners and admins keep.
  std::vector<Value>* list = what == "invites" ? &w.invites : what == "tokens" ? &w.tokens : what == "webhooks" ? &w.webhooks : nullptr;
  if (!list) return refuse(404, "not-found", "There is nothing here.");
  if (!manages(role)) return refuse(403, "forbidden", "Only owners and admins can do that.");
  if (m == "GET" && item.empty()) {
    Value out = Value::array();
    // A copy of each entry, so that removing the hash from the answer leaves the stored one intact
    // for later comparison.
    for (Value v : *list) {
      v.erase("tokenHash");
      out.push_back(std::move(v));
    }
    return ok(out);
  }
  if (m == "DELETE" && !item.empty()) {
    // Deleting an id that isn't there also succeeds, so the call can be repeated.
    std::erase_if(*list, [&](const Value& v) { return v["id"] == item; });
    return ok(Value::object());
  }
  if (m != "POST" || !item.empty()) return refuse(405, "method", "That can't be done here.");
  Value entry = Value::object();
  entry["id"] = random_token().substr(0, 16);
  std::string secret = random_token();
  if (what == "invites") {
    auto email = text(body, "email");
    auto r = text(body, "role");
    if (!email || !r || std::ranges::find(kRoles, *r) == kRoles.end() || *r == "owner")
      return refuse(400, "invalid-invite", "Enter an e-mail address and a role.");
    entry["email"] = *email;
    entry["role"] = *r;
    entry["link"] = base_url_ + "/invite/" + secret;
    entry["tokenHash"] = token_hash(secret);
    // push_back stores a copy; the edits below change only the answer. What stays in the list is
    // the tokenHash that accepting an invitation compares with.
    list->push_back(entry);
    entry.erase("tokenHash");
    entry.erase("id");
    entry["token"] = secret;
    return ok(entry, 201);
  }
  if (what == "tokens") {
    entry["name"] = text(body, "name").value_or("");
    entry["scope"] = text(body, "scope").value_or("read");
    // What the lists show of a token: enough to tell two apart, never enough to use.
    entry["hint"] = "…" + secret.substr(secret.size() - 4);
    entry["tokenHash"] = token_hash(secret);
    // As with invitations, the list keeps the hash and only the answer carries the token.
    list->push_back(entry);
    entry.erase("tokenHash");
    entry["token"] = secret;
    return ok(entry, 201);
  }
  auto url = text(body, "url");
  if (!url || !url->starts_with("https://")) return refuse(400, "invalid-url", "Use an https:// address.");
  entry["url"] = *url;
  list->push_back(entry);
  // The signing secret is answered once, never listed.
  entry["secret"] = secret;
  return ok(entry, 201);
}

// Writes what restore needs to rebuild the state. The set of operation ids is left out, since
// restore derives it from the operations themselves.
json::Value ServiceState::snapshot() const {
  std::lock_guard lock(mutex_);
  Value v = Value::object();
  Value users = Value::array();
  for (const auto& [id, u] : users_)
    users.push_back(Value{{"id", u.id}, {"email", u.email}, {"displayName", u.display_name}, {"passwordHash", u.password_hash}});
  Value sessions = Value::array();
  for (const auto& [id, s] : sessions_)
    sessions.push_back(Value{{"id", s.id}, {"userId", s.user_id}, {"label", s.label}, {"createdAt", s.created_at},
                             {"refreshHash", s.refresh_hash}});
  Value access = Value::array();
  for (const auto& [hash, a] : access_) access.push_back(Value{{"hash", hash}, {"sessionId", a.session_id}, {"expires", a.expires}});
  Value workspaces = Value::array();
  for (const auto& [id, w] : workspaces_) {
    Value members = Value::array();
    // A member is written as the pair of id and role in that order, which restore reads back as
    // m[0] and m[1].
    for (const auto& [uid, r] : w.members) members.push_back(Value{uid, r});
    workspaces.push_back(Value{{"id", w.id}, {"name", w.name}, {"slug", w.slug}, {"members", members},
                               {"ops", w.ops}, {"invites", w.invites}, {"tokens", w.tokens}, {"webhooks", w.webhooks}});
  }
  v["users"] = users;
  v["sessions"] = sessions;
  v["access"] = access;
  v["workspaces"] = workspaces;
  v["nextSeq"] = next_seq_;
  return v;
}

// Meant for a state that has just been made: entries are added or replaced by key, and those
// already present under other keys remain. Missing sections count as empty, but the fields within
// a record are expected to be there.
void ServiceState::restore(const json::Value& v) {
  std::lock_guard lock(mutex_);
  if (!v.is_object()) return;
  for (const auto& u : v.value("users", Value::array()))
    users_[u["id"]] = User{u["id"], u["email"], u["displayName"], u["passwordHash"]};
  for (const auto& s : v.value("sessions", Value::array()))
    sessions_[s["id"]] = Session{s["id"], s["userId"], s["label"], s["createdAt"], s["refreshHash"]};
  // Expiry times are absolute seconds, so a token goes on ageing while the double is down.
  for (const auto& a : v.value("access", Value::array())) access_[a["hash"]] = Access{a["sessionId"], a["expires"]};
  for (const auto& w : v.value("workspaces", Value::array())) {
    Workspace ws{w["id"], w["name"], w["slug"], {}, {}, {}, {}, {}, {}};
    for (const auto& m : w["members"]) ws.members.emplace_back(m[0], m[1]);
    for (const auto& op : w["ops"]) {
      ws.ops.push_back(op);
      // Refills the set that workspace_call checks, so an operation sent again after a restart is
      // still kept only once.
      ws.op_ids.insert(op.value("id", ""));
    }
    for (const auto& x : w["invites"]) ws.invites.push_back(x);
    for (const auto& x : w["tokens"]) ws.tokens.push_back(x);
    for (const auto& x : w["webhooks"]) ws.webhooks.push_back(x);
    workspaces_[ws.id] = std::move(ws);
  }
  // Numbering has to go on above the stored operations. Starting at 1 again would break the rising
  // order of the logs, and clients asking with an afterSeq from before would miss new operations.
  next_seq_ = v.value("nextSeq", std::uint64_t{1});
}

}  // namespace wenlo::service_double
