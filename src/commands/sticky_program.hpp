// The commands the sticky-notes program serves: a subset of the desktop
// program's, taken by name from the same table.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "commands/command.hpp"

namespace wenlo::commands {

inline constexpr std::array<std::string_view, 13> kStickyProgramCommandNames = {
    "bootstrap",     "existing_issue_ids", "save_sticky",      "delete_sticky", "create_issue",
    "update_issue",  "delete_issue",       "set_issue_project", "list_projects", "create_project",
    "sticky_bootstrap", "get_setting",     "set_setting",
};

// Those of the names that the command table holds, in the table's order.
std::vector<Command> sticky_program_commands();

}  // namespace wenlo::commands
