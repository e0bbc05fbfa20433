#include "commands/sticky_program.hpp"

#include <algorithm>

#include "commands/command_table.hpp"

namespace wenlo::commands {

std::vector<Command> sticky_program_commands() {
  std::vector<Command> served;
  for (const Command& command : all_commands())
    if (std::ranges::find(kStickyProgramCommandNames, command.name) != kStickyProgramCommandNames.end())
      served.push_back(command);
  return served;
}

}  // namespace wenlo::commands
