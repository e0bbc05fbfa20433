// The live channel: one WebSocket to the service that follows the stored
// session, brings notices of other devices' changes and keeps the roster of
// who is present in the linked workspace. It only listens; the one frame it
// writes is the answer to a ping.
#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages/live.hpp"
#include "core/store/store.hpp"
#include "online/client/sync_engine.hpp"

namespace wenlo::online {

// Shared by the channel's task and the commands that read the roster.
struct LiveChannel {
  explicit LiveChannel(SessionSignal& s) : signal(s) {}

  SessionSignal& signal;  // the engine's; the channel only waits on it
  std::mutex roster_mutex;  // held only to copy or replace the roster
  std::vector<Presence> roster;
  std::atomic<bool> connected{false};
  std::atomic<bool> started{false};
};

std::shared_ptr<LiveChannel> new_live_channel(SessionSignal& signal);
std::vector<Presence> presence_snapshot(LiveChannel& live);
void set_presence(LiveChannel& live, std::vector<Presence> members);

// The channel's limits; tests shorten them and bring their own clock.
struct LiveOptions {
  std::chrono::milliseconds first_pause{2000};
  std::chrono::milliseconds longest_pause{60000};
  // Resolve, connect, TLS and the upgrade together.
  std::chrono::steady_clock::duration attempt_limit = std::chrono::seconds(20);
  // Nothing heard for this long ends the connection; a ping goes out at half of it.
  std::chrono::steady_clock::duration idle_limit = std::chrono::seconds(60);
  std::size_t message_limit = 1024 * 1024;
  // Waits the given time (cancellable); empty: a timer of the runtime.
  std::function<boost::asio::awaitable<void>(std::chrono::milliseconds)> pause;
};

// What the channel reaches of the program. Without an engine or a store
// there is never a target.
struct LiveHost {
  SyncEngine* engine = nullptr;
  std::optional<Store> store;
  // Asks the sync scheduler for a run; never blocks.
  std::function<void()> request_sync;
  // Tells the windows who is present; never blocks, failures ignored.
  std::function<void(const std::vector<Presence>&)> emit_presence;
  LiveOptions options;
};

// One text message: a change notice asks for a sync, a presence message
// replaces the roster and is told to the windows; anything else is logged
// at debug level and skipped.
void handle_live_text(LiveChannel& live, const LiveHost& host, std::string_view text);

// The channel's loop; it never returns (it ends with its runtime).
boost::asio::awaitable<void> run_live_channel(std::shared_ptr<LiveChannel> live, std::shared_ptr<LiveHost> host);

// Starts run_live_channel on `io` the first time; later calls do nothing.
void start_live_once(const std::shared_ptr<LiveChannel>& live, std::shared_ptr<LiveHost> host,
                     boost::asio::any_io_executor io);

// The log lines of the channel (target wenlo_app_lib::live).
namespace live_text {
inline constexpr std::string_view kOpen = "live channel open";
inline constexpr std::string_view kClosed = "live channel closed";
inline constexpr std::string_view kMoving = "live channel moving to follow the workspace";
inline constexpr std::string_view kCouldNotConnect = "live channel could not connect";
inline constexpr std::string_view kNoTarget = "live channel has no usable address";
inline constexpr std::string_view kTooLarge = "live message over the limit";
}  // namespace live_text

}  // namespace wenlo::online
