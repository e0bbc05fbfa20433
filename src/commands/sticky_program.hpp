// The commands the sticky-notes program serves: a subset of the desktop
// program's, taken by name from the same table.
#pragma once

#include <array>
#include <string_view>

#include "commands/registry.hpp"

namespace wenlo::commands {

// The note page's whole use of native code: its notes, filing tasks, the
// workspace's projects and settings, its pictures, its own window, and
// reporting its failures.
inline constexpr std::array<std::string_view, 20> kStickyProgramCommandNames = {
    "bootstrap",        "existing_issue_ids", "save_sticky",       "delete_sticky",       "create_issue",
    "update_issue",     "delete_issue",       "set_issue_project", "list_projects",       "create_project",
    "sticky_bootstrap", "get_setting",        "set_setting",       "sticky_focus_lost",   "close_sticky_window",
    "note_images",      "attach_note_image",  "note_image_data_url", "remove_note_image", "log_js_error",
};

// Those commands of the one table, in the order above.
Result<CommandRegistry> sticky_program_registry();

}  // namespace wenlo::commands
