// A program's command side in one piece: the sync wake-up, the runtime and
// the dispatcher, taken down in the safe order (the runtime's threads end
// before the dispatcher they call into goes).
#pragma once

#include <optional>
#include <string>

#include "commands/dispatcher.hpp"

namespace wenlo::commands {

class CommandHost {
 public:
  CommandHost(CommandRegistry registry, Store store, Clock clock = {}, std::size_t runtime_threads = 2,
              std::size_t blocking_threads = 4, StickyWindows* windows = nullptr);
  ~CommandHost() { runtime_.stop(); }
  CommandHost(const CommandHost&) = delete;
  CommandHost& operator=(const CommandHost&) = delete;

  bool dispatch(Call call) { return dispatcher_.dispatch(std::move(call)); }
  // Dispatches and waits for the answer; none when no command has the name.
  // Never from a thread of the runtime.
  std::optional<Answer> call(std::string command, std::string args_json);

  void set_assistant_place(integrations::AssistantPlace place) { dispatcher_.set_assistant_place(std::move(place)); }
  void set_shell(FileDialogs* dialogs, Opener* opener) { dispatcher_.set_shell(dialogs, opener); }
  // Also makes the engine's requests for a run this host's wake-up.
  void set_online(online::SyncEngine* engine);
  void set_live(online::LiveChannel* live) { dispatcher_.set_live(live); }
  SyncWakeup& wakeup() { return wakeup_; }
  Runtime& runtime() { return runtime_; }
  const CommandRegistry& registry() const { return dispatcher_.registry(); }

 private:
  SyncWakeup wakeup_;
  Runtime runtime_;
  Dispatcher dispatcher_;
};

}  // namespace wenlo::commands
