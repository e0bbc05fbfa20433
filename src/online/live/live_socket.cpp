/*
 * Opens a WebSocket over plain TCP or TLS and reads whole messages from it. LiveSocket::open
 * resolves, connects, shakes hands and upgrades under one deadline, and while a step is pending
 * interrupt.now holds the action that cuts it short. After the upgrade, settle hands the watch
 * over to the WebSocket's own timers, and read() gathers one message at a time. The templates
 * serve both stream types; open picks one by Address::tls, and later calls go by which stream is
 * set.
 */
#include "online/live/live_socket.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <optional>

#include "online/http/tls.hpp"
#include "online/live/live_channel.hpp"

namespace wenlo::online {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// open sets exactly one of plain and tls before the socket is used; tcp_layer and read take plain
// unchecked when tls is empty.
struct LiveSocket::Streams {
  std::optional<websocket::stream<beast::tcp_stream>> plain;
  std::optional<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> tls;
  beast::flat_buffer buffer;
  std::size_t limit = 0;

  beast::tcp_stream& tcp_layer() { return tls ? beast::get_lowest_layer(*tls) : beast::get_lowest_layer(*plain); }
};

namespace {

constexpr std::size_t kReadPiece = 64 * 1024;

template <class Ws>
void settle(Ws& ws, const LiveOptions& options) {
  // From here the WebSocket's own timers watch the connection.
  beast::get_lowest_layer(ws).expires_never();
  websocket::stream_base::timeout timeout;
  timeout.handshake_timeout = std::chrono::seconds(5);
  timeout.idle_timeout = options.idle_limit;
  timeout.keep_alive_pings = true;
  ws.set_option(timeout);
  // A backstop only: read_on measures each message against the limit.
  ws.read_message_max(options.message_limit + 2 * kReadPiece);
}

template <class Ws>
asio::awaitable<std::expected<void, std::string>> upgrade(Ws& ws, const Address& a) {
  // The same Host rule as in HttpClient::send: "::1" on port 9000 becomes "[::1]:9000", and a
  // default port is left out.
  bool default_port = a.port == (a.tls ? "443" : "80");
  std::string host = a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host;
  if (!default_port) host += ":" + a.port;
  websocket::response_type answer;
  error_code ec;
  co_await ws.async_handshake(answer, host, a.target, asio::redirect_error(asio::use_awaitable, ec));
  // The service answered, but not with a switch to WebSocket; its status is the useful part, as in
  // "upgrade: refused with 403".
  if (ec == websocket::error::upgrade_declined)
    co_return std::unexpected("upgrade: refused with " + std::to_string(answer.result_int()));
  if (ec) co_return std::unexpected(step_failure("upgrade", ec));
  co_return std::expected<void, std::string>{};
}

// The message is read piece by piece and measured here: the WebSocket's own
// limit ends in a closing handshake whose outcome hides the reason.
template <class Ws>
asio::awaitable<LiveFrame> read_on(Ws& ws, beast::flat_buffer& buffer, std::size_t limit) {
  // The previous message was copied out when it was returned, so its bytes can go; the allocated
  // memory is kept for the next one.
  buffer.clear();
  do {
    error_code ec;
    co_await ws.async_read_some(buffer, kReadPiece, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return LiveFrame{LiveFrame::Kind::Ended, {}, ec.message()};
    // Checked after each piece, so the buffer exceeds the limit by at most 64 KiB: for 1 MiB that
    // is 1088 KiB, below the 1152 KiB at which settle puts the WebSocket's own maximum.
    if (buffer.size() > limit) co_return LiveFrame{LiveFrame::Kind::TooLarge, {}, "message over the limit"};
  } while (!ws.is_message_done());
  auto kind = ws.got_text() ? LiveFrame::Kind::Text : LiveFrame::Kind::Binary;
  co_return LiveFrame{kind, beast::buffers_to_string(buffer.data()), {}};
}

}  // namespace

std::expected<Address, std::string> live_address(const std::string& url) {
  std::string_view u = url;
  std::string http;
  if (u.starts_with("wss://")) {
    http = "https://" + std::string(u.substr(6));
  } else if (u.starts_with("ws://")) {
    http = "http://" + std::string(u.substr(5));
  } else {
    return std::unexpected(std::string("unsupported scheme"));
  }
  return parse_address(http);
}

LiveSocket::LiveSocket() : streams_(std::make_unique<Streams>()) {}
LiveSocket::~LiveSocket() = default;

asio::awaitable<std::expected<std::unique_ptr<LiveSocket>, std::string>> LiveSocket::open(
    const std::string& url, asio::ssl::context& tls, const LiveOptions& options, Interrupt& interrupt) {
  using Failure = std::unexpected<std::string>;
  auto address = live_address(url);
  if (!address) co_return Failure(address.error());
  const Address& a = *address;
  auto ex = co_await asio::this_coro::executor;
  const auto deadline = std::chrono::steady_clock::now() + options.attempt_limit;
  error_code ec;

  tcp::resolver resolver(ex);
  asio::steady_timer limit(ex, deadline);
  // Bounds the lookup, which has no deadline of its own; the later steps use the TCP stream's
  // timer.
  limit.async_wait([&resolver](error_code e) {
    if (!e) resolver.cancel();
  });
  interrupt.now = [&resolver] { resolver.cancel(); };
  auto endpoints = co_await resolver.async_resolve(a.host, a.port, asio::redirect_error(asio::use_awaitable, ec));
  // The lambda refers to the local resolver, while interrupt belongs to the caller and outlives
  // it, so the action must be cleared here.
  interrupt.now = nullptr;
  limit.cancel();
  if (ec) co_return Failure(step_failure("resolve", ec));

  std::unique_ptr<LiveSocket> socket(new LiveSocket());
  Streams& s = *socket->streams_;
  s.limit = options.message_limit;
  if (a.tls) {
    s.tls.emplace(ex, tls);
    // Set on the TLS layer inside the WebSocket, and before its handshake, which sends the name
    // and checks the certificate against it.
    if (!name_tls_peer(s.tls->next_layer(), a.host)) co_return Failure(std::string("tls: server name refused"));
  } else {
    s.plain.emplace(ex);
  }
  // Closing the TCP layer ends whichever step is pending: connect, TLS handshake or upgrade. Each
  // return below clears this first, because on failure s is destroyed together with the socket.
  interrupt.now = [&s] { s.tcp_layer().close(); };
  s.tcp_layer().expires_at(deadline);
  co_await s.tcp_layer().async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    interrupt.now = nullptr;
    co_return Failure(step_failure("connect", ec));
  }
  std::expected<void, std::string> upgraded;
  if (s.tls) {
    s.tcp_layer().expires_at(deadline);
    co_await s.tls->next_layer().async_handshake(asio::ssl::stream_base::client,
                                                  asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      interrupt.now = nullptr;
      co_return Failure(step_failure("tls handshake", ec));
    }
    s.tcp_layer().expires_at(deadline);
    upgraded = co_await upgrade(*s.tls, a);
    // Only after a successful upgrade: until then the deadline on the TCP layer has to stay in
    // force.
    if (upgraded) settle(*s.tls, options);
  } else {
    upgraded = co_await upgrade(*s.plain, a);
    if (upgraded) settle(*s.plain, options);
  }
  interrupt.now = nullptr;
  if (!upgraded) co_return Failure(upgraded.error());
  co_return socket;
}

// Calls must not overlap, since they share one buffer. The returned frame owns a copy of its data.
asio::awaitable<LiveFrame> LiveSocket::read() {
  Streams& s = *streams_;
  if (s.tls) co_return co_await read_on(*s.tls, s.buffer, s.limit);
  co_return co_await read_on(*s.plain, s.buffer, s.limit);
}

// Closes the TCP socket directly, with no WebSocket closing handshake and no TLS shutdown to wait
// for. A pending read then fails and comes back as an Ended frame.
void LiveSocket::close_now() {
  error_code ignored;
  streams_->tcp_layer().socket().close(ignored);
}

}  // namespace wenlo::online
