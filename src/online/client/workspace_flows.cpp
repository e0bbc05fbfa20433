/*
 * Lists, shares and switches workspaces by combining local settings with the service's workspace
 * list. Each flow reads the store on the pool, talks to the service from the coroutine, and goes
 * back to the pool to write. Sharing and switching both go through link_local_workspace, and
 * switching then changes the active workspace and runs a sync. Lambdas given to the pool capture
 * by reference, which works because each is awaited before the coroutine's frame goes away.
 */
#include "online/client/workspace_flows.hpp"

#include "core/log/log.hpp"
#include "core/model/workspace.hpp"
#include "core/store/settings.hpp"
#include "core/util/unicode.hpp"
#include "online/client/service_api.hpp"
#include "online/client/session_store.hpp"
#include "online/client/sync_pass.hpp"
#include "online/client/sync_run.hpp"
#include "ops/ops_context.hpp"
#include "ops/workspace_choice.hpp"

namespace wenlo::online {

namespace asio = boost::asio;

// The service's entry doesn't know this device, so the last two fields are filled in from local
// data. An entry that can't be read as a choice gives nullopt, and the caller skips it.
std::optional<WorkspaceChoice> remote_workspace_choice(const json::Value& entry, std::string_view active_id,
                                                       const std::set<std::string>& local_ids) {
  auto choice = workspace_choice_from_entry(entry);
  if (!choice) return std::nullopt;
  choice->on_this_device = local_ids.contains(choice->id);
  choice->active = choice->id == active_id;
  return choice;
}

namespace {

struct LocalView {
  std::string active;
  std::vector<Workspace> workspaces;
  std::optional<ServiceSession> session;
};

// Collects all local data in a single trip to the pool. A missing active id becomes an empty
// string. A session that fails to load leaves `session` empty instead of failing the view, which
// the caller treats as signed out.
AppResult<LocalView> local_view(SyncEngine& engine, const Store& store) {
  LocalView view;
  view.active = APP_TRY(read_setting(store, setting::kActiveWorkspaceId)).value_or("");
  view.workspaces = APP_TRY(load_workspaces(store));
  if (auto session = load_session(engine, store)) view.session = std::move(*session);
  return view;
}

// `session` is a reference used after this coroutine starts, so the caller must keep it alive
// until the await finishes; both callers hold it in their own frame.
asio::awaitable<AppResult<json::Value>> get_workspaces(SyncEngine& engine, const ServiceSession& session) {
  const std::string url = session.server_url + "/api/workspaces";
  const std::string bearer = session.access_token.reveal();
  const std::optional<json::Value> none;
  auto answer = co_await send_request(engine, Method::Get, url, bearer, none);
  if (!answer) co_return app_fail(std::move(answer.error()));
  auto list = read_answer(*answer);
  // Callers iterate the result directly, so an answer that isn't an array is turned into an error
  // here. A failure from read_answer passes through unchanged.
  if (list && !list->is_array()) co_return app_fail(AppError::internal("the workspace list is not a list"));
  co_return list;
}

}  // namespace

asio::awaitable<AppResult<std::vector<WorkspaceChoice>>> list_workspace_choices(SyncEngine& engine, Store store) {
  auto read = [&] { return local_view(engine, store); };
  AppResult<LocalView> view = co_await on_pool(engine, read);
  if (!view) co_return app_fail(std::move(view.error()));
  std::vector<WorkspaceChoice> choices;
  // Signed out, the list is built from the store alone and no request is made.
  if (!view->session) {
    for (const Workspace& w : view->workspaces)
      choices.push_back(WorkspaceChoice{w.id, w.name, "owner", true, w.id == view->active});
    co_return choices;
  }
  auto list = co_await get_workspaces(engine, *view->session);
  if (!list) co_return app_fail(std::move(list.error()));
  std::set<std::string> local;
  for (const Workspace& w : view->workspaces) local.insert(w.id);
  for (const json::Value& entry : *list)
    if (auto c = remote_workspace_choice(entry, view->active, local)) choices.push_back(std::move(*c));
  co_return choices;
}

namespace {

struct ShareStart {
  ServiceSession session;
  Workspace workspace;
};

// The session is loaded first, so a signed-out device fails before the calls that make sure a user
// and workspace exist.
AppResult<ShareStart> share_start(SyncEngine& engine, const Store& store) {
  auto session = APP_TRY(load_session(engine, store));
  User user = APP_TRY(ensure_local_user(store, engine.clock()));
  Workspace workspace = APP_TRY(ensure_workspace(store, engine.clock(), user.id, "My workspace"));
  return ShareStart{std::move(session), std::move(workspace)};
}

}  // namespace

// Has three outcomes. Say the open workspace is w1 and the slug is "team". If the list holds w1,
// it is linked with no creation request. If not, but another entry has the slug "team", the call
// fails with kSlugTaken. If neither is found, w1 is created on the service and then linked.
asio::awaitable<AppResult<std::string>> link_workspace(SyncEngine& engine, Store store, std::string name,
                                                       std::string slug) {
  auto begin = [&] { return share_start(engine, store); };
  AppResult<ShareStart> start = co_await on_pool(engine, begin);
  if (!start) co_return app_fail(std::move(start.error()));
  const std::string trimmed(trim_white_space(slug));
  auto list = co_await get_workspaces(engine, start->session);
  if (!list) co_return app_fail(std::move(list.error()));
  // Also serves as the found flag: while it is empty, the workspace isn't on the service yet.
  std::optional<std::string> link_name;
  for (const json::Value& entry : *list) {
    const std::string* id = text_member(entry, "id");
    if (id && *id == start->workspace.id) {
      const std::string* theirs = text_member(entry, "name");
      // The service's name wins over the one passed in, which is used only when the entry has no
      // name.
      link_name = theirs ? *theirs : name;
      break;
    }
  }
  // Sharing shares what is open: another workspace's slug is never linked instead.
  for (const json::Value& entry : *list) {
    // Checked only when the id wasn't found, so sharing an already shared workspace again isn't
    // refused over its own slug. The match is exact against the trimmed input: " team " collides
    // with "team".
    const std::string* their_slug = text_member(entry, "slug");
    if (!link_name && their_slug && *their_slug == trimmed)
      co_return app_fail(AppError::invalid(std::string(kSlugTaken)));
  }
  std::string linked_id = start->workspace.id;
  if (!link_name) {
    json::Value body = json::Value::object();
    body["id"] = start->workspace.id;
    body["name"] = name;
    body["slug"] = trimmed;
    const std::string url = start->session.server_url + "/api/workspaces";
    const std::string bearer = start->session.access_token.reveal();
    const std::optional<json::Value> payload = std::move(body);
    auto answer = co_await send_request(engine, Method::Post, url, bearer, payload);
    if (!answer) co_return app_fail(std::move(answer.error()));
    auto made = read_answer(*answer);
    if (!made) co_return app_fail(std::move(made.error()));
    const std::string* id = text_member(*made, "id");
    if (!id) co_return app_fail(AppError::internal("the server did not return a workspace"));
    // The link uses the id the service answered with, not the one sent.
    linked_id = *id;
    link_name = name;
  }
  auto link = [&] { return link_local_workspace(engine, store, linked_id, *link_name); };
  auto linked = co_await on_pool(engine, link);
  co_return linked;
}

// The order matters: linking comes before the active id is written, so a failed link leaves the
// previous workspace open. Signed out, linking is skipped and only the active id changes.
asio::awaitable<AppResult<void>> switch_workspace(SyncEngine& engine, Store store, std::string id) {
  if (trim_white_space(id).empty()) co_return app_fail(AppError::invalid("Which workspace?"));
  auto load = [&] { return load_session(engine, store); };
  auto session = co_await on_pool(engine, load);
  if (session) {
    // The fallback name, kept when the list can't be fetched or doesn't contain the id. A failed
    // listing therefore doesn't stop the switch.
    std::string name = "Workspace";
    auto choices = co_await list_workspace_choices(engine, store);
    if (choices) {
      for (const WorkspaceChoice& c : *choices)
        if (c.id == id) name = c.name;
    }
    auto link = [&] { return link_local_workspace(engine, store, id, name); };
    auto linked = co_await on_pool(engine, link);
    if (!linked) co_return app_fail(std::move(linked.error()));
  }
  auto open = [&] { return write_setting(store, setting::kActiveWorkspaceId, id); };
  auto opened = co_await on_pool(engine, open);
  if (!opened) co_return app_fail(AppError(std::move(opened.error())));
  engine.session_signal().raise();
  // The switch is already stored by now, so a failed sync doesn't undo it or fail the call.
  // refresh_and_sync has recorded the health itself.
  auto synced = co_await refresh_and_sync(engine, store);
  if (!synced)
    log::info(log::target::kSync, "switched workspace but could not sync yet", {{"error", synced.error().display()}});
  co_return AppResult<void>{};
}

}  // namespace wenlo::online
