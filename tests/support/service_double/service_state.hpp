// What the test double of the online service knows and how it answers one
// request, without any networking: accounts with libsodium password
// hashes, tokens random and kept only as hashes, access tokens that expire,
// refresh tokens rotated on use, the browser sign-in's flows, and the
// workspaces with their members, roles and numbered operations. Every
// refusal is a ServerError. Thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json/value_tree.hpp"

namespace wenlo::service_double {

struct Request {
  std::string method;  // "GET", "POST", …
  std::string target;  // path and query as sent
  std::string bearer;  // the token of an authorization header, else empty
  std::string body;
};

struct Response {
  unsigned status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::string location;  // a redirect's address
};

// The request body limits, answered from the header before the body is read.
inline constexpr std::size_t kBodyLimit = 8 * 1024 * 1024;
inline constexpr std::size_t kPushOpsLimit = 7'340'031;
// The push body is {"ops":<operations>}.
inline constexpr std::size_t kPushBodyLimit = kPushOpsLimit + 8;

// A device admitted to a workspace's live channel.
struct LiveMember {
  std::string workspace_id, session_id, user_id, display_name, device;
};

class ServiceState {
 public:
  // `now` gives seconds since the epoch; `base_url` is the double's own address.
  explicit ServiceState(std::int64_t token_ttl_seconds = 900, std::function<std::int64_t()> now = {});

  void set_base_url(std::string base_url);
  Response handle(const Request& request);

  // Every access token issued so far stops working.
  void expire_access_tokens();
  // The account the browser is signed in to on the begin page.
  void set_browser_account(std::string email, std::string display_name);

  // The live channel's upgrade request: its token, workspace and membership
  // checked, or the refusal to answer instead of the upgrade.
  std::expected<LiveMember, Response> admit_live(std::string_view target);
  // Told of every push that added operations: the workspace, the pushing
  // session and how many. Called under the state's lock: it must not call back.
  using PushListener = std::function<void(const std::string&, const std::string&, std::uint64_t)>;
  void set_push_listener(PushListener listener);

  json::Value snapshot() const;
  void restore(const json::Value& state);

 private:
  struct User {
    std::string id, email, display_name, password_hash;
  };
  struct Session {
    std::string id, user_id, label, created_at, refresh_hash;
  };
  struct Access {
    std::string session_id;
    std::int64_t expires = 0;
  };
  struct Flow {
    std::string challenge, return_uri, link_user, code_hash;
    bool finished = false;
  };
  struct Workspace {
    std::string id, name, slug;
    std::vector<std::pair<std::string, std::string>> members;  // user id, role; in joining order
    std::vector<json::Value> ops;                              // each with its `seq`
    std::set<std::string> op_ids;
    std::vector<json::Value> invites, tokens, webhooks;
  };

  Response route(const Request& request, const std::vector<std::string>& path,
                 const std::map<std::string, std::string>& query);
  std::optional<const User*> authorized(const Request& request, Response& refusal);
  Response issue_session(const User& user, std::string label);
  Response register_account(const json::Value& body);
  Response login(const json::Value& body);
  Response refresh(const json::Value& body);
  Response logout(const json::Value& body);
  Response change_password(const User& user, const json::Value& body);
  Response list_sessions(const User& user);
  Response revoke_session(const User& user, const std::string& id);
  Response rename(const std::string& user_id, const json::Value& body);
  Response dovetrim_start(const Request& request, const json::Value& body);
  Response dovetrim_begin(const std::map<std::string, std::string>& query);
  Response dovetrim_finish(const json::Value& body);
  Response workspaces(const User& user, const Request& request, const json::Value& body);
  Response workspace_call(const User& user, const Request& request, const std::vector<std::string>& path,
                          const std::map<std::string, std::string>& query, json::Value& body);
  const std::string* role_of(const Workspace& w, const std::string& user_id) const;
  json::Value member_json(const std::string& user_id, const std::string& role) const;
  User* user_by_id(const std::string& id);

  mutable std::mutex mutex_;
  std::int64_t ttl_;
  std::function<std::int64_t()> now_;
  std::string base_url_;
  std::string browser_email_ = "browser@dovetrim.test";
  std::string browser_name_ = "Browser Person";
  std::map<std::string, User> users_;  // by id
  std::map<std::string, Session> sessions_;  // by id
  std::map<std::string, Access> access_;  // by token hash
  std::map<std::string, Flow> flows_;  // by flow id
  std::map<std::string, Workspace> workspaces_;  // by id
  std::uint64_t next_seq_ = 1;
  PushListener push_listener_;
};

// The error answer {"code", "message"}.
Response refuse(unsigned status, std::string_view code, std::string_view message);

}  // namespace wenlo::service_double
