/*
 * Joins the families' tables into one list, built on the first all_commands() call and kept from
 * then on, so spans and Command pointers into it stay valid.
 */
#include "commands/command_table.hpp"

#include <functional>

namespace wenlo::commands {

namespace {

// One line per family.
constexpr std::span<const Command> (*kFamilies[])() = {
    settings_commands,
    task_commands,
    column_commands,
    label_comment_commands,
    repository_commands,
    search_commands,
    import_commands,
    frontend_log_commands,
    project_commands,
    team_commands,
    cycle_commands,
    template_commands,
    view_commands,
    sticky_commands,
    time_commands,
    assistant_commands,
    note_commands,
    attachment_commands,
    project_folder_commands,
    workspace_commands,
    insights_commands,
    change_commands,
    account_commands,
    live_commands,
    sync_commands,
    admin_commands,
    automation_commands,
};

// Keeps the order of kFamilies and of each table; a name listed twice stays in twice.
std::vector<Command> gather() {
  std::vector<Command> all;
  for (auto family : kFamilies) std::ranges::copy(family(), std::back_inserter(all));
  return all;
}

}  // namespace

// The function-local static is built once even when threads race for the first call.
std::span<const Command> all_commands() {
  static const std::vector<Command> all = gather();
  return all;
}

}  // namespace wenlo::commands
