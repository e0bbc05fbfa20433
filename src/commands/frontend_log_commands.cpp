// What the front-end reports about itself, written to the program's log.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "ops/frontend_log.hpp"

namespace wenlo::commands {

namespace {

Plan log_js_error(Args& args) {
  auto context = args.required<std::string>("context");
  auto message = args.required<std::string>("message");
  if (!args.failed()) log_frontend_error(context, message);
  return Answer::value("null");
}

constexpr Command kFrontendLogCommands[] = {
    {"log_js_error", CommandKind::Sync, log_js_error},
};

}  // namespace

std::span<const Command> frontend_log_commands() { return kFrontendLogCommands; }

}  // namespace wenlo::commands
