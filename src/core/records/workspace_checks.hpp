// Work is filed and linked inside one workspace: a team, template, project,
// tag or task named next to a workspace must belong to it. Checked before
// anything is written.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

enum class WorkspaceRow : std::uint8_t { Team, Template, Project, Label, Issue };

// NotFound (the row's entity word) for an id not stored; Invalid, "That
// team is in a different workspace." and the like, for another workspace's.
Status require_in_workspace(sqlite::Connection& conn, WorkspaceRow row, std::string_view id,
                            std::string_view workspace_id);

}  // namespace wenlo
