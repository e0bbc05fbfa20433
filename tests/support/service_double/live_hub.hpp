// The double's live channel: every connected device of a workspace, the
// presence sent to each of them when one joins or leaves, change notices
// to the other devices after a push, pings on an interval, and the
// controls that make a connection misbehave (a raw frame, a drop with or
// without a close frame, a peer that stops reading and writing).
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service_double/service_state.hpp"

namespace wenlo::service_double {

struct OutFrame {
  enum class Kind : unsigned char { Text, Binary, Ping, Close, Drop, Stall };
  Kind kind = Kind::Text;
  std::string data;
  std::uint16_t code = 1000;
};

struct LiveConnection {
  LiveConnection(boost::asio::any_io_executor ex, LiveMember m) : member(std::move(m)), outbox(std::move(ex), 256) {}
  LiveMember member;
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code, OutFrame)> outbox;
  std::mutex pongs_mutex;
  std::vector<std::string> pongs;  // the payloads of the pongs received
};

class LiveHub {
 public:
  explicit LiveHub(std::chrono::milliseconds ping_interval) : ping_interval_(ping_interval) {}

  // The controls under /_double/live/; none for an unknown one.
  std::optional<Response> control(const std::string& path, const json::Value& body);
  // After a push: {"type":"changes","count":n} to the workspace's other sessions.
  void changes(const std::string& workspace_id, const std::string& session_id, std::uint64_t count);
  // True once for each upgrade the controls asked to leave unanswered.
  bool take_upgrade_stall();

  // Serves one accepted connection until it ends.
  template <class Ws>
  boost::asio::awaitable<void> serve(Ws& ws, LiveMember member);

 private:
  void join(const std::shared_ptr<LiveConnection>& c);
  void leave(const std::shared_ptr<LiveConnection>& c);
  void tell_presence(const std::string& workspace_id);
  void to_all(const OutFrame& frame);

  std::chrono::milliseconds ping_interval_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<LiveConnection>> connections_;
  unsigned upgrade_stalls_ = 0;
};

namespace live_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// Holds the connection open, reading and writing nothing.
inline asio::awaitable<void> hold() {
  asio::steady_timer forever(co_await asio::this_coro::executor, std::chrono::hours(1));
  boost::system::error_code ec;
  co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

template <class Ws>
asio::awaitable<void> read_all(Ws& ws) {
  beast::flat_buffer buffer;
  for (;;) {
    boost::system::error_code ec;
    co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    buffer.clear();
  }
}

// Writes what the outbox holds; answers true when asked to stall.
template <class Ws>
asio::awaitable<bool> write_all(Ws& ws, LiveConnection& c) {
  for (;;) {
    boost::system::error_code ec;
    OutFrame f = co_await c.outbox.async_receive(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return false;
    switch (f.kind) {
      case OutFrame::Kind::Text:
      case OutFrame::Kind::Binary:
        ws.text(f.kind == OutFrame::Kind::Text);
        co_await ws.async_write(asio::buffer(f.data), asio::redirect_error(asio::use_awaitable, ec));
        break;
      case OutFrame::Kind::Ping:
        co_await ws.async_ping(websocket::ping_data(f.data.substr(0, 125)), asio::redirect_error(asio::use_awaitable, ec));
        break;
      case OutFrame::Kind::Close:
        co_await ws.async_close(websocket::close_reason(f.code), asio::redirect_error(asio::use_awaitable, ec));
        co_return false;
      case OutFrame::Kind::Drop:
        beast::close_socket(beast::get_lowest_layer(ws));
        co_return false;
      case OutFrame::Kind::Stall:
        co_return true;
    }
    if (ec) co_return false;
  }
}

inline asio::awaitable<void> ping_every(std::chrono::milliseconds interval, LiveConnection& c) {
  for (;;) {
    asio::steady_timer wait(co_await asio::this_coro::executor, interval);
    boost::system::error_code ec;
    co_await wait.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    c.outbox.try_send(boost::system::error_code{}, OutFrame{OutFrame::Kind::Ping, "double", 0});
  }
}

}  // namespace live_detail

template <class Ws>
boost::asio::awaitable<void> LiveHub::serve(Ws& ws, LiveMember member) {
  using namespace boost::asio::experimental::awaitable_operators;
  auto c = std::make_shared<LiveConnection>(co_await boost::asio::this_coro::executor, std::move(member));
  ws.control_callback([c = c.get()](boost::beast::websocket::frame_type kind, boost::beast::string_view payload) {
    if (kind != boost::beast::websocket::frame_type::pong) return;
    std::lock_guard lock(c->pongs_mutex);
    c->pongs.emplace_back(payload);
  });
  join(c);
  auto ended = co_await (live_detail::read_all(ws) || live_detail::write_all(ws, *c) ||
                         live_detail::ping_every(ping_interval_, *c));
  bool stalled = ended.index() == 1 && std::get<1>(ended);
  // A stalled peer stays connected and silent: no pong, no ping, no leave.
  if (stalled) co_await live_detail::hold();
  leave(c);
}

}  // namespace wenlo::service_double
