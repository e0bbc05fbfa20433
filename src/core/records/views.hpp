// Saved views: the one-row read other operations use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <vector>
#include "core/base/core_error.hpp"
#include "core/model/view.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

class Store;

// The whole view; no row is the engine's no-row failure.
Result<View> query_view_by_id(sqlite::Connection& conn, std::string_view id);

// Operations on the store handle, each taking its lock itself.
// Saved views, each new one last in its workspace's order.
Result<View> create_view(const Store& store, std::string_view workspace_id, std::string_view owner_id,
                         std::string_view name, const ViewSpec& spec, std::optional<std::string_view> team_id,
                         bool shared);
// Only what is given changes; answers the view read back.
Result<View> update_view(const Store& store, std::string_view id, std::optional<std::string_view> name,
                         const std::optional<ViewSpec>& spec);
Status delete_view(const Store& store, std::string_view id);
// Every view of the workspace, whoever owns it, by position, then id.
Result<std::vector<View>> load_views(const Store& store, std::string_view workspace_id);

}  // namespace wenlo
