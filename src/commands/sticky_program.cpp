/*
 * Builds the sticky-notes registry by picking the listed names out of the full command table.
 */
#include "commands/sticky_program.hpp"

#include "commands/command_table.hpp"

namespace wenlo::commands {

Result<CommandRegistry> sticky_program_registry() {
  return CommandRegistry::subset(all_commands(), kStickyProgramCommandNames);
}

}  // namespace wenlo::commands
