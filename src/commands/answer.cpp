/*
 * Wraps a command's result, good or bad, in the JSON envelope sent back to the page.
 */
#include "core/json/text.hpp"
#include "commands/command.hpp"
#include "core/messages/command_error.hpp"

namespace wenlo::commands {

Answer Answer::error(const CommandError& error) { return {Kind::Error, json::to_text(error)}; }

// Shell text is plain words and needs quoting; other kinds already hold JSON.
std::string Answer::json() const { return kind == Kind::ShellText ? json::to_text(text) : text; }

std::string Answer::envelope() const {
  return ok() ? "{\"ok\":true,\"value\":" + text + "}" : "{\"ok\":false,\"error\":" + json() + "}";
}

}  // namespace wenlo::commands
