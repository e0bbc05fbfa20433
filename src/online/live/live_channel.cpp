/*
 * Runs an endless loop that finds an address, connects, reads messages and starts over when the
 * connection ends or the session moves. run_live_channel races its work against the session signal
 * with the awaitable operator ||, where the first side to finish without an exception wins and the
 * other is cancelled. follow_session also calls an Interrupt that stops the lookup or closes the
 * socket under the other side. Messages pass through handle_live_text, which asks for a sync or
 * replaces the roster that other threads read under roster_mutex.
 */
#include "online/live/live_channel.hpp"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <exception>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log/log.hpp"
#include "online/client/addresses.hpp"
#include "online/client/session_store.hpp"
#include "online/http/tls.hpp"
#include "online/live/live_socket.hpp"

namespace wenlo::online {

namespace asio = boost::asio;
using namespace boost::asio::experimental::awaitable_operators;
using std::chrono::milliseconds;

std::shared_ptr<LiveChannel> new_live_channel(SessionSignal& signal) { return std::make_shared<LiveChannel>(signal); }

std::vector<Presence> presence_snapshot(LiveChannel& live) {
  std::lock_guard lock(live.roster_mutex);
  return live.roster;
}

void set_presence(LiveChannel& live, std::vector<Presence> members) {
  std::lock_guard lock(live.roster_mutex);
  // The swap leaves the old roster in members, a parameter, so it is freed after the lock has been
  // released.
  live.roster.swap(members);
}

void handle_live_text(LiveChannel& live, const LiveHost& host, std::string_view text) {
  auto event = read_event(text);
  if (!event) {
    log::debug(log::target::kLive, kUnrecognisedLiveMessage, {{"error", event.error().text()}});
    return;
  }
  if (std::holds_alternative<EventChanges>(*event)) {
    // Nothing inside the notice is used; its arrival alone asks for the sync. The callback may be
    // empty.
    if (host.request_sync) host.request_sync();
    return;
  }
  const auto& members = std::get<EventPresence>(*event).members;
  // Stored before the windows are told, so one that answers by asking for presence_snapshot finds
  // the new members.
  set_presence(live, members);
  if (host.emit_presence) host.emit_presence(members);
}

namespace {

enum class Ended : unsigned char { Closed, TooLarge, Moving };

// No connection: not connected, nobody present (the windows keep their list).
void forget(LiveChannel& live) {
  live.connected = false;
  set_presence(live, {});
}

asio::awaitable<void> timer_pause(milliseconds d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  boost::system::error_code ec;
  // The error goes into ec, so a wait that is cancelled returns normally instead of throwing.
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// Until `d` has passed or the session changed.
asio::awaitable<void> pause_or_signal(LiveChannel& live, const LiveHost& host, milliseconds d) {
  if (host.options.pause) {
    co_await (host.options.pause(d) || live.signal.wait());
  } else {
    co_await (timer_pause(d) || live.signal.wait());
  }
}

asio::awaitable<std::optional<std::string>> current_target(const LiveHost& host) {
  if (!host.engine || !host.store) co_return std::nullopt;
  // Named rather than passed as a temporary, in keeping with the rule for coroutine arguments
  // noted at HttpClient::send.
  auto work = [&host] { return live_target(*host.engine, *host.store); };
  co_return co_await on_pool(*host.engine, work);
}

asio::awaitable<bool> cancelled() {
  auto state = co_await asio::this_coro::cancellation_state;
  co_return state.cancelled() != asio::cancellation_type::none;
}

// Returns once the session names another address than `followed` (a renewed
// token alone keeps it), after interrupting what the other side waits on.
asio::awaitable<void> follow_session(LiveChannel& live, const LiveHost& host, const std::string& followed,
                                     Interrupt& interrupt) {
  for (;;) {
    co_await live.signal.wait();
    // If the other side of the || finished first, this one was cancelled and must leave without
    // calling interrupt.
    if (co_await cancelled()) co_return;
    auto target = co_await current_target(host);
    // Having no target at all also counts as a move, so the connection is dropped then too.
    if (target && url_without_token(*target) == followed) continue;
    interrupt();
    co_return;
  }
}

asio::awaitable<Ended> message_loop(LiveChannel& live, const LiveHost& host, LiveSocket& socket) {
  for (;;) {
    LiveFrame frame = co_await socket.read();
    switch (frame.kind) {
      case LiveFrame::Kind::Text:
        handle_live_text(live, host, frame.data);
        break;
      case LiveFrame::Kind::Binary:
        break;
      case LiveFrame::Kind::TooLarge:
        log::debug(log::target::kLive, live_text::kTooLarge,
                   {{"limit", static_cast<std::uint64_t>(host.options.message_limit)}});
        // The rest of the message is still unread on the connection, so the loop cannot go on to
        // the next one and gives the connection up.
        co_return Ended::TooLarge;
      case LiveFrame::Kind::Ended:
        co_return Ended::Closed;
    }
  }
}

// The target when it may be followed; an address that would carry the token
// in the clear or cannot be used is no target (said once per address).
asio::awaitable<std::optional<std::string>> usable_target(const LiveHost& host, std::string& refused) {
  auto target = co_await current_target(host);
  if (!target) co_return std::nullopt;
  auto address = live_address(*target);
  if (address) co_return target;
  std::string shown = url_without_token(*target);
  // refused holds just the address reported last: the sequence A, A, B logs two lines.
  if (shown != refused) {
    log::debug(log::target::kLive, live_text::kNoTarget, {{"url", shown}, {"error", address.error()}});
    refused = shown;
  }
  co_return std::nullopt;
}

}  // namespace

// Both shares are held in the coroutine's frame, so the channel and its host live as long as the
// loop.
asio::awaitable<void> run_live_channel(std::shared_ptr<LiveChannel> live, std::shared_ptr<LiveHost> host) {
  const LiveOptions& options = host->options;
  // Built once and used by each attempt; it is declared outside the loop because the TLS streams
  // refer to it.
  asio::ssl::context tls = client_tls_context(host->engine ? host->engine->client().options() : HttpOptions{});
  milliseconds pause = options.first_pause;
  std::string refused;
  // Called after a pause, so with the defaults failures in a row wait 2, 4, 8, 16, 32 and then 60
  // s, as 64 is cut to the longest.
  auto grow = [&] { pause = std::min(pause * 2, options.longest_pause); };
  for (;;) {
    auto target = co_await usable_target(*host, refused);
    if (!target) {
      forget(*live);
      co_await pause_or_signal(*live, *host, options.first_pause);
      continue;
    }
    const std::string followed = url_without_token(*target);

    // open keeps its current way of being stopped in here, and follow_session on the other side
    // calls it. It is declared first so that it outlives both.
    Interrupt attempt_interrupt;
    auto opened = co_await (LiveSocket::open(*target, tls, options, attempt_interrupt) ||
                            follow_session(*live, *host, followed, attempt_interrupt));
    if (opened.index() == 1) {
      // The session moved while connecting: follow it at once.
      forget(*live);
      continue;
    }
    auto socket = std::move(std::get<0>(opened));
    if (!socket) {
      forget(*live);
      log::debug(log::target::kLive, live_text::kCouldNotConnect, {{"error", socket.error()}});
      co_await pause_or_signal(*live, *host, pause);
      grow();
      continue;
    }

    // Once a connection opens, earlier failures no longer count.
    pause = options.first_pause;
    live->connected = true;
    log::info(log::target::kLive, live_text::kOpen, {{"url", followed}});
    LiveSocket& open = **socket;
    Interrupt drop{[&open] { open.close_now(); }};
    auto ended = co_await (message_loop(*live, *host, open) || follow_session(*live, *host, followed, drop));
    Ended how = ended.index() == 0 ? std::get<0>(ended) : Ended::Moving;
    log::info(log::target::kLive, how == Ended::Moving ? live_text::kMoving : live_text::kClosed);
    forget(*live);
    // After an oversized message the socket is still open. After a move drop has closed it
    // already, and closing again does no harm.
    open.close_now();
    // pause was reset when the connection opened, so this wait is the first pause; the growth
    // matters only if the next attempt fails.
    if (how == Ended::TooLarge) {
      co_await pause_or_signal(*live, *host, pause);
      grow();
    }
  }
}

// The strand keeps the two sides of each || from running at the same moment, even when io has
// several threads, so they share the socket and the Interrupt without a lock.
void start_live_once(const std::shared_ptr<LiveChannel>& live, std::shared_ptr<LiveHost> host,
                     asio::any_io_executor io) {
  // exchange returns the former value, so of several simultaneous callers exactly one sees false
  // and goes on.
  if (live->started.exchange(true)) return;
  // A wait cut short as the runtime stops ends the channel, never the program.
  asio::co_spawn(asio::make_strand(io), run_live_channel(live, std::move(host)), [](std::exception_ptr ended) {
    if (!ended) return;
    try {
      std::rethrow_exception(ended);
    } catch (const std::exception& e) {
      log::debug(log::target::kLive, "the live channel ended", {{"error", std::string(e.what())}});
    }
  });
}

}  // namespace wenlo::online
