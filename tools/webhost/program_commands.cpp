/*
 * One flag picks a ready-made registry or one built from the full command table, both as a Result.
 */
#include "webhost/program_commands.hpp"

#include "commands/command_table.hpp"
#include "commands/sticky_program.hpp"

namespace wenlo::webhost {

Result<commands::CommandRegistry> program_registry(bool notes) {
  if (notes) return commands::sticky_program_registry();
  return commands::CommandRegistry::of(commands::all_commands());
}

}  // namespace wenlo::webhost
