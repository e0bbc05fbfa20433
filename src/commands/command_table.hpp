// The commands of the programs, by family. A family is one file holding its
// handlers and its table; the desktop program serves them all, smaller
// programs the subset they name.
#pragma once

#include <span>
#include <vector>

#include "commands/command.hpp"

namespace wenlo::commands {

std::span<const Command> settings_commands();
std::span<const Command> task_commands();
std::span<const Command> column_commands();
std::span<const Command> label_comment_commands();
std::span<const Command> repository_commands();
std::span<const Command> search_commands();
std::span<const Command> import_commands();
std::span<const Command> frontend_log_commands();
std::span<const Command> project_commands();
std::span<const Command> team_commands();
std::span<const Command> cycle_commands();
std::span<const Command> template_commands();
std::span<const Command> view_commands();
std::span<const Command> sticky_commands();
std::span<const Command> time_commands();
std::span<const Command> assistant_commands();
std::span<const Command> note_commands();
std::span<const Command> attachment_commands();
std::span<const Command> sync_commands();
std::span<const Command> admin_commands();
std::span<const Command> project_folder_commands();
std::span<const Command> workspace_commands();
std::span<const Command> insights_commands();
std::span<const Command> change_commands();
std::span<const Command> account_commands();
std::span<const Command> live_commands();
std::span<const Command> automation_commands();

// Every command, family by family.
std::span<const Command> all_commands();

}  // namespace wenlo::commands
