#include "core/json/text.hpp"
#include "commands/command.hpp"
#include "core/messages/command_error.hpp"

namespace wenlo::commands {

Answer Answer::error(const CommandError& error) { return {Kind::Error, json::to_text(error)}; }

std::string Answer::json() const { return kind == Kind::ShellText ? json::to_text(text) : text; }

}  // namespace wenlo::commands
