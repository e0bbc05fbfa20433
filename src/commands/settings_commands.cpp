// Reading and writing one setting. Any key and any value: the front-end
// keeps its own preferences here, and nothing is checked or trimmed.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/store_job.hpp"
#include "core/store/settings.hpp"

namespace wenlo::commands {

namespace {

// The stored text, or null when the key has no row.
Plan get_setting(Args& args) {
  auto key = args.required<std::string>("key");
  return store_job([key](const JobContext& cx) { return read_setting(cx.store, key); });
}

Plan set_setting(Args& args) {
  auto key = args.required<std::string>("key");
  auto value = args.required<std::string>("value");
  return store_job([key, value](const JobContext& cx) { return write_setting(cx.store, key, value); });
}

constexpr Command kCommands[] = {
    {"get_setting", CommandKind::Async, get_setting},
    {"set_setting", CommandKind::Async, set_setting},
};

}  // namespace

std::span<const Command> settings_commands() { return kCommands; }

}  // namespace wenlo::commands
