#include "webhost/program_commands.hpp"

#include <algorithm>
#include <vector>

#include "commands/command_table.hpp"

namespace wenlo::webhost {

namespace {

// The sticky-notes program answers these for its sticky page.
constexpr std::string_view kNotesCommands[] = {
    "bootstrap",      "existing_issue_ids", "save_sticky",     "delete_sticky",    "create_issue",
    "update_issue",   "set_issue_project",  "list_projects",   "sticky_bootstrap", "create_project",
    "get_setting",    "delete_issue",       "set_setting",     "sticky_focus_lost", "close_sticky_window",
    "log_js_error",
};

}  // namespace

Result<commands::CommandRegistry> program_registry(bool notes) {
  auto table = commands::all_commands();
  if (!notes) return commands::CommandRegistry::of(table);
  // Of the notes program's names, those the table has so far.
  std::vector<std::string_view> names;
  for (auto name : kNotesCommands)
    if (std::ranges::any_of(table, [&](const commands::Command& c) { return c.name == name; })) names.push_back(name);
  return commands::CommandRegistry::subset(table, names);
}

}  // namespace wenlo::webhost
