// The sync commands: a run now, the status, end-to-end encryption, and
// sharing, listing and switching workspaces. Each is a task on the runtime
// against the online client; none nudges the wake-up.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/online_task.hpp"
#include "online/client/device_key.hpp"
#include "online/client/sync_run.hpp"
#include "online/client/workspace_flows.hpp"

namespace wenlo::commands {

namespace {

namespace asio = boost::asio;

// Takes the call by value, so the coroutine frame owns it and the engine and store stay reachable
// after the handler's lambda has returned.
asio::awaitable<Answer> sync_now_flow(OnlineCall call) {
  auto outcome = co_await online::refresh_and_sync(call.engine, call.store);
  // A run that failed as a whole has no result to read, so its error is translated and answered
  // before `outcome->result` is touched.
  if (!outcome) co_return Answer::error(online::app_error_to_command_error(std::move(outcome.error())));
  const SyncResult& r = outcome->result;
  // A run can succeed as a whole and still carry a push error. Without one, the full result is the
  // answer.
  if (!r.push_error) co_return Answer::value(json::to_text(r));
  // The pull of the same run went through: the windows hear of it.
  if (r.changed > 0) call.engine.emit("sync-changed", std::to_string(r.changed));
  // The refused push is answered as an error, which has no room for the count of pulled changes.
  // That is why the event above has to go out first.
  co_return Answer::error(CommandError{CommandErrorCode::PushRefused, *r.push_error});
}

Plan sync_now(Args&) {
  return online_task([](OnlineCall& call) { return sync_now_flow(call); });
}

asio::awaitable<online::AppResult<SyncStatus>> sync_status_flow(OnlineCall call) {
  // The lambda holds `call` by reference. This works because the frame owns `call` and stays
  // suspended until the pool has finished the read.
  auto read = [&] { return online::read_sync_status(call.engine, call.store); };
  co_return co_await online::on_pool(call.engine, read);
}

Plan sync_status(Args&) {
  return online_task([](OnlineCall& call) { return sync_status_flow(call); });
}

asio::awaitable<online::AppResult<void>> enable_encryption_flow(OnlineCall call) {
  // Borrowed by reference under the same rule as the status read: awaiting the pool here keeps
  // `call` alive, and starting the work without awaiting it would not.
  auto turn_on = [&] { return online::turn_on_encryption(call.engine, call.store); };
  co_return co_await online::on_pool(call.engine, turn_on);
}

Plan enable_encryption(Args&) {
  return online_task([](OnlineCall& call) { return enable_encryption_flow(call); });
}

Plan available_workspaces(Args&) {
  return online_task([](OnlineCall& call) { return online::list_workspace_choices(call.engine, call.store); });
}

Plan link_workspace(Args& args) {
  // Both values are read while the handler runs and then copied into the task, which therefore
  // needs nothing from `args` later.
  auto name = args.required<std::string>("name");
  auto slug = args.required<std::string>("slug");
  return online_task(
      [name, slug](OnlineCall& call) { return online::link_workspace(call.engine, call.store, name, slug); }, true);
}

Plan switch_workspace(Args& args) {
  auto id = args.required<std::string>("id");
  // The id is captured by value, as the task may start after this handler's locals are gone.
  return online_task([id](OnlineCall& call) { return online::switch_workspace(call.engine, call.store, id); }, true);
}

constexpr Command kSyncCommands[] = {
    {"sync_now", CommandKind::Async, sync_now},
    {"sync_status", CommandKind::Async, sync_status},
    {"enable_encryption", CommandKind::Async, enable_encryption},
    {"available_workspaces", CommandKind::Async, available_workspaces},
    {"link_workspace", CommandKind::Async, link_workspace},
    {"switch_workspace", CommandKind::Async, switch_workspace},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole program.
std::span<const Command> sync_commands() { return kSyncCommands; }

}  // namespace wenlo::commands
