// `wenlo-dev online`: the sync scheduler and the live channel of the desktop
// program, headless, with each event they emit printed as a line at the
// moment it happens, and the channel's open, closed and moving lines.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "commands/sync_scheduler.hpp"
#include "core/base/timestamp.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/log/logger.hpp"
#include "core/store/store.hpp"
#include "online/client/sync_engine.hpp"
#include "online/live/live_channel.hpp"
#include "online/secrets/credential_store.hpp"
#include "wenlo_dev/commands.hpp"
#include "wenlo_dev/online_command.hpp"

namespace wenlo_dev {

namespace {

constexpr const char* kOnlineUsage = "online <db> [--for S] [--ca <file>] [--timeout-ms N]";

// "<time> <event> <payload JSON>", whole lines even from several threads.
class EventPrinter {
 public:
  void line(std::string_view text) {
    // Both methods take the same mutex, so a log line and an event cannot mix within a line.
    std::lock_guard lock(mutex_);
    // A string_view need not end in a null byte, so its length is passed as the precision.
    std::fprintf(stdout, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  }

  void print(std::string_view name, const std::string& payload) {
    std::lock_guard lock(mutex_);
    // The time is read under the lock, so the lines appear in the order in which their times were
    // taken.
    std::string at = wenlo::current_time().to_text();
    std::fprintf(stdout, "%s %.*s %s\n", at.c_str(), static_cast<int>(name.size()), name.data(), payload.c_str());
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

}  // namespace

Outcome run_online(const Args& given) {
  Args args = given;
  OnlineLine online;
  std::string error;
  if (!take_online_options(args, online, error)) return fail_with(error);
  // -1 stands for no limit. Zero is a real limit: "--for 0" starts everything and then ends
  // without waiting.
  long seconds = -1;
  // The online options are already gone, so "a.db --for 5 --timeout-ms 300" arrives here as three
  // words. --for is accepted only directly after the database path.
  if (args.size() == 3 && args[1] == "--for") {
    char* end = nullptr;
    seconds = std::strtol(args[2].c_str(), &end, 10);
    if (!end || *end || seconds < 0) return usage_error(kOnlineUsage);
    // Leaves the path alone, so that one size test below serves both forms.
    args.resize(1);
  }
  if (args.size() != 1) return usage_error(kOnlineUsage);
  EventPrinter printer;
  // The channel's own lines go with the events, unless WENLO_LOG says otherwise.
  const char* filter_text = std::getenv(wenlo::log::kFilterVariable);
  auto filter = wenlo::log::Filter::from_text_or(filter_text ? std::optional<std::string>(filter_text)
                                                             : std::optional<std::string>("warn,wenlo_app_lib::live=info"),
                                                 wenlo::log::Level::Warn);
  // The sink refers to the local printer and does not own it, which ties the logger's use to this
  // function's lifetime.
  auto logger = std::make_shared<wenlo::log::Logger>(filter, [&printer](std::string_view line) { printer.line(line); });
  wenlo::log::install_logger(logger);
  // Blocked before any thread starts, so that only sigtimedwait sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  auto store = TRY(wenlo::open_store_file(args[0]));
  auto registry = TRY(wenlo::commands::CommandRegistry::of(wenlo::commands::all_commands()));
  wenlo::commands::CommandHost host(std::move(registry), store);
  auto credentials = wenlo::online::credential_store_chosen_on_first_use();
  // The engine works on the host's executors and keeps company with credentials by reference, so
  // both are declared before it and are destroyed after it.
  wenlo::online::SyncEngine engine(host.runtime().io().get_executor(), host.runtime().blocking_pool().get_executor(),
                                   *credentials, engine_options(online));
  engine.set_sync_status_listener(
      [&printer](const wenlo::SyncHealth& health) { printer.print("sync-status", wenlo::json::to_text(health)); });
  engine.set_event_sink([&printer](std::string_view name, const std::string& payload) { printer.print(name, payload); });
  host.set_online(&engine);

  auto clock = wenlo::commands::machine_scheduler_clock();
  // The engine, wakeup and clock go in as plain pointers to objects this function owns. They have
  // to stay alive for as long as the scheduler can run, which is until the runtime is stopped
  // below.
  wenlo::commands::SchedulerParts parts;
  parts.engine = &engine;
  parts.store = store;
  parts.wakeup = &host.wakeup();
  parts.clock = clock.get();
  wenlo::commands::spawn_sync_scheduler(host.runtime().io(), std::move(parts));
  auto live = wenlo::online::new_live_channel(engine.session_signal());
  host.set_live(live.get());
  auto live_host = std::make_shared<wenlo::online::LiveHost>();
  live_host->engine = &engine;
  live_host->store = store;
  // A change announced by the live channel is printed first and then leads to a sync request, so
  // "live-changes" is written before the events of the sync it asks for. The event carries no
  // data, hence the payload null.
  live_host->request_sync = [&engine, &printer] {
    printer.print("live-changes", "null");
    engine.request_sync();
  };
  live_host->emit_presence = [&printer](const std::vector<wenlo::Presence>& members) {
    printer.print("presence", wenlo::json::to_text(members));
  };
  // The callbacks are filled in before this call, because it gives live_host away and the channel
  // may use them from then on.
  wenlo::online::start_live_once(live, std::move(live_host), host.runtime().io().get_executor());
  int received = 0;
  if (seconds >= 0) {
    // Waits for a signal or for the limit, whichever comes first. The result is not looked at,
    // because both lead to the same shutdown.
    timespec limit{seconds, 0};
    sigtimedwait(&stop, nullptr, &limit);
  } else {
    sigwait(&stop, &received);
  }
  // Nothing of the scheduler or the channel runs once the engine goes.
  host.runtime().stop();
  // Taken out only after the runtime has stopped, so lines logged during the stop still reach
  // printer, and before printer itself goes out of scope.
  wenlo::log::install_logger(nullptr);
  return Lines{};
}

}  // namespace wenlo_dev
