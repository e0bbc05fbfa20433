/*
 * Runs the administration commands of a workspace from one table instead of a function for each. A
 * row gives the session needed, the method, the path pattern, the argument names and the way the
 * answer is read; administer loads the session on the pool, fills body and path from the
 * arguments, sends, and maps the reply. Accepting an invite goes further: it links the workspace
 * locally and asks for a sync.
 */
#include "online/client/admin_flows.hpp"

#include "core/json/value_tree.hpp"
#include "core/messages/service.hpp"
#include "core/util/unicode.hpp"
#include "online/client/addresses.hpp"
#include "online/client/service_api.hpp"
#include "online/client/session_store.hpp"
#include "online/client/sync_pass.hpp"

namespace wenlo::online {

namespace asio = boost::asio;

namespace {

using S = AdminSession;
using R = AdminReply;

// A name in braces must be spelled like the argument that fills it, except {workspace}, which
// comes from the linked session. set_member_role shows the split: userId goes into the path, role
// into the body. accept_invite alone asks for no more than a signed-in session, and its path names
// no workspace.
constexpr AdminRequest kAdminRequests[] = {
    {"workspace_members", S::Linked, Method::Get, "/api/workspaces/{workspace}/members", {}, {}, R::Members},
    {"set_member_role", S::Linked, Method::Patch, "/api/workspaces/{workspace}/members/{userId}", {"userId", "role"},
     {"role"}, R::Member},
    {"remove_member", S::Linked, Method::Delete, "/api/workspaces/{workspace}/members/{userId}", {"userId"}, {},
     R::Done},
    {"hand_over_workspace", S::Linked, Method::Post, "/api/workspaces/{workspace}/owner", {"userId"}, {"userId"},
     R::Members},
    {"workspace_invites", S::Linked, Method::Get, "/api/workspaces/{workspace}/invites", {}, {}, R::Value},
    {"invite_member", S::Linked, Method::Post, "/api/workspaces/{workspace}/invites", {"email", "role"},
     {"email", "role"}, R::Invite},
    {"revoke_invite", S::Linked, Method::Delete, "/api/workspaces/{workspace}/invites/{id}", {"id"}, {}, R::Ignored},
    {"accept_invite", S::SignedIn, Method::Post, "/api/invites/accept", {"token"}, {"token"}, R::Joined},
    {"api_tokens", S::Linked, Method::Get, "/api/workspaces/{workspace}/tokens", {}, {}, R::Value},
    {"create_api_token", S::Linked, Method::Post, "/api/workspaces/{workspace}/tokens", {"name", "scope"},
     {"name", "scope"}, R::Value},
    {"revoke_api_token", S::Linked, Method::Delete, "/api/workspaces/{workspace}/tokens/{id}", {"id"}, {}, R::Done},
    {"webhooks", S::Linked, Method::Get, "/api/workspaces/{workspace}/webhooks", {}, {}, R::Value},
    {"create_webhook", S::Linked, Method::Post, "/api/workspaces/{workspace}/webhooks", {"url"}, {"url"}, R::Value},
    {"delete_webhook", S::Linked, Method::Delete, "/api/workspaces/{workspace}/webhooks/{id}", {"id"}, {}, R::Done},
};

// The workspace stays empty for a SignedIn request.
struct AdminStart {
  ServiceSession session;
  std::string workspace;
};

AppResult<AdminStart> admin_start(SyncEngine& engine, const Store& store, AdminSession need) {
  if (need == AdminSession::SignedIn) return AdminStart{APP_TRY(load_session(engine, store)), {}};
  LinkedSession linked = APP_TRY(load_linked_session(engine, store));
  return AdminStart{std::move(linked.session), std::move(linked.workspace_id)};
}

// Copies the text up to each brace, puts the escaped value in place of the name and goes on behind
// the closing brace: "/a/{id}/b" with "x y" gives "/a/x%20y/b". Each "{" in a pattern needs its
// "}".
std::string fill_path(std::string_view pattern, const std::string& workspace, const AdminArgs& args) {
  std::string out;
  while (!pattern.empty()) {
    auto open = pattern.find('{');
    if (open == std::string_view::npos) break;
    out += pattern.substr(0, open);
    auto close = pattern.find('}', open);
    std::string_view key = pattern.substr(open + 1, close - open - 1);
    if (key == "workspace") {
      out += escape_path_segment(workspace);
    } else if (auto it = args.find(key); it != args.end()) {
      out += escape_path_segment(it->second);
    }
    pattern.remove_prefix(close + 1);
  }
  // Adds what follows the last placeholder, or the whole pattern when it has none.
  out += pattern;
  return out;
}

// A member, or a list of them, read through the record and written back:
// exactly its four members, whatever else the service sent.
template <class T>
AppResult<json::Value> as_record(const json::Value& v) {
  auto read = json::from_value<T>(v);
  if (!read) return app_fail(AppError::internal("the members do not read: " + read.error().text()));
  return json::to_value(*read);
}

}  // namespace

// A view of the constant table, valid for the whole run of the program.
std::span<const AdminRequest> admin_requests() { return kAdminRequests; }

// The request is held by reference across suspensions and must outlive the call, as a row of the
// table does. The arguments are a copy, so they can be changed here.
asio::awaitable<AppResult<json::Value>> administer(SyncEngine& engine, Store store, const AdminRequest& request,
                                                   AdminArgs args) {
  auto begin = [&] { return admin_start(engine, store, request.session); };
  AppResult<AdminStart> start = co_await on_pool(engine, begin);
  if (!start) co_return app_fail(std::move(start.error()));
  if (request.command == "create_webhook") {
    // The address carries the workspace's work: refused here, before anything is sent.
    std::string& url = args["url"];
    // Written back through the reference into args, so the body built below sends exactly the text
    // that was checked.
    url = std::string(trim_white_space(url));
    if (!url.starts_with("https://")) co_return app_fail(AppError::invalid(std::string(kWebhookHttpsOnly)));
  }
  std::optional<json::Value> body;
  // An empty first name means the request has no body, so a row has to fill its names from the
  // front. Empty places after them are skipped.
  if (!request.body[0].empty()) {
    body = json::Value::object();
    for (std::string_view key : request.body)
      if (!key.empty()) (*body)[std::string(key)] = args[std::string(key)];
  }
  const std::string url = start->session.server_url + fill_path(request.path, start->workspace, args);
  const std::string bearer = start->session.access_token.reveal();
  auto answer = co_await send_request(engine, request.method, url, bearer, body);
  if (!answer) co_return app_fail(std::move(answer.error()));
  // Success is judged by the status alone, so a Done request needs nothing readable in its answer.
  if (request.reply == R::Done) {
    if (answered_ok(answer->status)) co_return json::Value(nullptr);
    // Used just to turn the refusal into an error; this relies on read_answer failing for each
    // status that answered_ok turns down.
    auto refused = read_answer(*answer);
    co_return app_fail(std::move(refused.error()));
  }
  auto value = read_answer(*answer);
  if (!value) co_return app_fail(std::move(value.error()));
  switch (request.reply) {
    case R::Members:
      co_return as_record<std::vector<Member>>(*value);
    case R::Member:
      co_return as_record<Member>(*value);
    // Unlike Done, the answer had to pass read_answer first; its value is then dropped.
    case R::Ignored:
      co_return json::Value(nullptr);
    case R::Invite: {
      const std::string* token = text_member(*value, "token");
      if (!token) co_return app_fail(AppError::internal(std::string(kNoInviteToken)));
      // Only the token is taken from the answer. Email and role are the ones sent, and the link is
      // made here from the server's address and the token.
      Invite invite{args["email"], args["role"], invite_link(start->session.server_url, *token), *token};
      co_return json::to_value(invite);
    }
    case R::Joined: {
      // The id is required, because linking needs it. The name is not: "a workspace" stands in for
      // a missing one, both in the link and in the reply.
      const std::string* id = text_member(*value, "id");
      if (!id) co_return app_fail(AppError::internal("the server did not say which workspace"));
      const std::string* given = text_member(*value, "name");
      const std::string workspace_id = *id;
      const std::string name = given ? *given : "a workspace";
      auto link = [&] { return link_local_workspace(engine, store, workspace_id, name); };
      auto linked = co_await on_pool(engine, link);
      if (!linked) co_return app_fail(std::move(linked.error()));
      // Asked for once the link has succeeded; a failed link returns above and starts no sync.
      engine.request_sync();
      co_return json::Value(name);
    }
    // Passes a Value reply on unchanged. Done does not get this far, as both its outcomes return
    // above.
    default:
      co_return value;
  }
}

}  // namespace wenlo::online
