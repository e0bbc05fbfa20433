// The workspace row as the workspace operations and the first run's claim
// write it, on a connection the caller has locked.
#pragma once

#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/workspace.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

// A workspace not stored yet: no icon, encryption off, created and updated `now`.
Workspace new_workspace(std::string id, std::string_view name, std::string slug, Timestamp now);
// "joined-" and the id's first eight characters once its hyphens are gone.
std::string joined_workspace_slug(std::string_view id);
Status insert_workspace_row(sqlite::Connection& conn, const Workspace& w);

}  // namespace wenlo
