// The dispatcher and the frame every command follows: find the command by
// name, read its arguments, run its one store job on the blocking pool, nudge
// the sync wake-up when the job returns (whatever it answered), and answer
// with the value, a CommandError, or the shell's sentence.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "commands/command.hpp"
#include "commands/registry.hpp"
#include "commands/runtime.hpp"
#include "commands/sync_wakeup.hpp"
#include "core/integrations/assistant_place.hpp"

namespace wenlo::commands {

class Dispatcher {
 public:
  // The runtime carries the calls: it must be stopped before the dispatcher
  // and the wake-up go. With a clock, every job and store operation of the
  // calls takes its time from it.
  // `windows` opens notes' windows; without it a command that would open one
  // answers that it cannot.
  Dispatcher(CommandRegistry registry, Runtime& runtime, SyncWakeup& wakeup, Store store, Clock clock = {},
             StickyWindows* windows = nullptr);

  // False when no command has the name: the call is not answered, and the
  // shell answers it with command_not_found_text.
  bool dispatch(Call call);

  const CommandRegistry& registry() const { return registry_; }
  // Where the assistant commands find the assistants' files; this program's
  // own until set (before the first call).
  void set_assistant_place(integrations::AssistantPlace place) { place_ = std::move(place); }
  // The shell's dialogs and opener (not owned; set before the first call,
  // and kept until the runtime has stopped). Without dialogs every dialog
  // ends unanswered; without an opener nothing can be opened.
  void set_shell(FileDialogs* dialogs, Opener* opener) {
    dialogs_ = dialogs;
    opener_ = opener;
  }
  // The online client (not owned; set before the first call, kept until the
  // runtime has stopped). Without it the online commands answer that this
  // program does not sign in.
  void set_online(online::SyncEngine* engine) { engine_ = engine; }
  // The live channel (not owned; set before the first call, kept until the
  // runtime has stopped). Without it the roster is empty.
  void set_live(online::LiveChannel* live) { live_ = live; }

 private:
  void run(const Command& command, Call call);
  void run_job(const Command& command, BlockingJob job, std::function<void(Answer)> reply);
  void run_window_job(const Command& command, JobThenWindow job, std::function<void(Answer)> reply);
  void run_dialog(const Command& command, DialogThen dialog, std::function<void(Answer)> reply);
  void ask_dialog(const Command& command, std::shared_ptr<DialogThen> dialog, std::string before_value,
                  std::function<void(Answer)> reply);
  void run_pool_work(const Command& command, PoolWork job, std::function<void(Answer)> reply);
  void open_path(const Command& command, const OpenPath& open, const std::function<void(Answer)>& reply);
  void run_online(const Command& command, OnlineWork work, std::function<void(Answer)> reply);

  CommandRegistry registry_;
  Runtime& runtime_;
  SyncWakeup& wakeup_;
  Store store_;
  Clock clock_;
  StickyWindows* windows_;  // not owned
  FileDialogs* dialogs_ = nullptr;
  Opener* opener_ = nullptr;
  online::SyncEngine* engine_ = nullptr;
  online::LiveChannel* live_ = nullptr;
  integrations::AssistantPlace place_;
  std::atomic<std::uint64_t> jobs_{0};
};

// "Command <name> not found".
std::string command_not_found_text(std::string_view name);

}  // namespace wenlo::commands
