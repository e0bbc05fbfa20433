/*
 * Indexes commands by name and also lists them in registration order, both filled by one add step.
 * The registry holds pointers and name views into the caller's table, which must outlive it.
 * Building stops at the first repeated or unknown name and returns the error, not a partial
 * registry.
 */
#include "commands/registry.hpp"

#include <algorithm>
#include <string>

#include "core/base/try.hpp"

namespace wenlo::commands {

Status CommandRegistry::add(const Command& command) {
  // emplace leaves an existing entry alone and reports false, so a refused command never reaches
  // the ordered list.
  if (!by_name_.emplace(command.name, &command).second)
    return fail(conflict_error("The command " + std::string(command.name) + " is registered twice."));
  ordered_.push_back(&command);
  return {};
}

Result<CommandRegistry> CommandRegistry::of(std::span<const Command> commands) {
  CommandRegistry registry;
  for (const Command& c : commands) TRY(registry.add(c));
  return registry;
}

Result<CommandRegistry> CommandRegistry::subset(std::span<const Command> table,
                                                std::span<const std::string_view> names) {
  CommandRegistry registry;
  for (std::string_view name : names) {
    auto it = std::ranges::find(table, name, &Command::name);
    if (it == table.end()) return fail(not_found_error("command", name));
    TRY(registry.add(*it));
  }
  return registry;
}

const Command* CommandRegistry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

}  // namespace wenlo::commands
