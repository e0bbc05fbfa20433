// The dispatcher and the frame every command follows: find the command by
// name, read its arguments, run its one store job on the blocking pool, nudge
// the sync wake-up when the job returns (whatever it answered), and answer
// with the value, a CommandError, or the shell's sentence.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/command.hpp"
#include "commands/registry.hpp"
#include "commands/runtime.hpp"
#include "commands/sync_wakeup.hpp"

namespace wenlo::commands {

class Dispatcher {
 public:
  // The runtime carries the calls: it must be stopped before the dispatcher
  // and the wake-up go. With a clock, every job and store operation of the
  // calls takes its time from it.
  Dispatcher(CommandRegistry registry, Runtime& runtime, SyncWakeup& wakeup, Store store, Clock clock = {});

  // False when no command has the name: the call is not answered, and the
  // shell answers it with command_not_found_text.
  bool dispatch(Call call);

  const CommandRegistry& registry() const { return registry_; }

 private:
  void run(const Command& command, Call call);
  void run_job(const Command& command, BlockingJob job, std::function<void(Answer)> reply);

  CommandRegistry registry_;
  Runtime& runtime_;
  SyncWakeup& wakeup_;
  Store store_;
  Clock clock_;
  std::atomic<std::uint64_t> jobs_{0};
};

// "Command <name> not found".
std::string command_not_found_text(std::string_view name);

}  // namespace wenlo::commands
