// The commands one program serves: every command of the table, or the subset
// a smaller program names. Looking a name up is exact (byte for byte, whole
// name) and allocates nothing.
#pragma once

#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/command.hpp"

namespace wenlo::commands {

class CommandRegistry {
 public:
  // Names must be unique; a repeated name is refused.
  static Result<CommandRegistry> of(std::span<const Command> commands);
  // The commands of `table` with these names, in the order given.
  static Result<CommandRegistry> subset(std::span<const Command> table, std::span<const std::string_view> names);

  const Command* find(std::string_view name) const;
  // In the order they were registered.
  const std::vector<const Command*>& commands() const { return ordered_; }

 private:
  Status add(const Command& command);
  std::vector<const Command*> ordered_;
  std::unordered_map<std::string_view, const Command*> by_name_;
};

}  // namespace wenlo::commands
