// The live channel's command: who is present in the linked workspace, as
// the channel's last presence message named them. It reads the roster only:
// no store work, no nudge, and nothing a user can be told went wrong.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "core/json/text.hpp"
#include "online/live/live_channel.hpp"

namespace wenlo::commands {

namespace {

Answer roster_of(online::LiveChannel* live) {
  if (!live) return Answer::value("[]");
  return Answer::value(json::to_text(online::presence_snapshot(*live)));
}

Plan who_is_here(Args&) { return LiveRead{roster_of}; }

constexpr Command kLiveCommands[] = {
    {"who_is_here", CommandKind::Async, who_is_here},
};

}  // namespace

std::span<const Command> live_commands() { return kLiveCommands; }

}  // namespace wenlo::commands
