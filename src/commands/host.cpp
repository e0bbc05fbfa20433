/*
 * Joins the wake-up, the runtime and the dispatcher into one host, and turns the callback-style
 * dispatch into a call that blocks until the answer arrives.
 */
#include "commands/host.hpp"

#include <future>

#include "online/client/sync_engine.hpp"

namespace wenlo::commands {

CommandHost::CommandHost(CommandRegistry registry, Store store, Clock clock, std::size_t runtime_threads,
                         std::size_t blocking_threads, StickyWindows* windows)
    : runtime_(runtime_threads, blocking_threads),
      dispatcher_(std::move(registry), runtime_, wakeup_, std::move(store), std::move(clock), windows) {}

std::optional<Answer> CommandHost::call(std::string command, std::string args_json) {
  // Shared because std::function needs a copyable callback, which a promise alone would not allow.
  auto answered = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = answered->get_future();
  if (!dispatch(
          Call{std::move(command), std::move(args_json), [answered](Answer a) { answered->set_value(std::move(a)); }}))
    return std::nullopt;
  return answer.get();
}

void CommandHost::set_online(online::SyncEngine* engine) {
  dispatcher_.set_online(engine);
  // The callback holds this host's address, so the engine must not request a sync once the host is
  // gone.
  if (engine) engine->set_sync_requester([this] { request_sync(wakeup_); });
}

}  // namespace wenlo::commands
