// Sharing the open workspace, listing the account's workspaces and
// switching to another: each a task on the runtime, its store work on the
// blocking pool.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/json/value_tree.hpp"
#include "core/messages/service.hpp"
#include "core/store/store.hpp"
#include "online/client/app_error.hpp"
#include "online/client/sync_engine.hpp"

namespace wenlo::online {

inline constexpr std::string_view kSlugTaken =
    "There's already a workspace with that name on the server. Open it from Workspaces, or share this one under "
    "another name.";

// Signed out: every local workspace as its owner's; signed in: the
// service's list in its order.
boost::asio::awaitable<AppResult<std::vector<WorkspaceChoice>>> list_workspace_choices(SyncEngine& engine,
                                                                                       Store store);
std::optional<WorkspaceChoice> remote_workspace_choice(const json::Value& entry, std::string_view active_id,
                                                       const std::set<std::string>& local_ids);

// Shares the open workspace: linked to the service's workspace of the same
// id, or made there; a slug another workspace holds is refused. Answers the id.
boost::asio::awaitable<AppResult<std::string>> link_workspace(SyncEngine& engine, Store store, std::string name,
                                                              std::string slug);

// Opens another workspace: linked to it when signed in, made the open one,
// then one sync run (its failure only logged).
boost::asio::awaitable<AppResult<void>> switch_workspace(SyncEngine& engine, Store store, std::string id);

}  // namespace wenlo::online
