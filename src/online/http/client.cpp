/*
 * Sends one HTTP/1.1 request and returns the complete answer or a line of failure text.
 * HttpClient::send parses the address, builds the message, takes an idle connection for the origin
 * or makes one with connect, and runs exchange_on over its plain or TLS stream. A connection
 * returns to the idle pool only after a whole answer that allows keep-alive; otherwise it closes
 * with its unique_ptr. The pool is shared under a mutex, while a connection taken from it belongs
 * to one exchange alone.
 */
#include "online/http/client.hpp"

#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "online/http/address.hpp"
#include "online/http/tls.hpp"

namespace wenlo::online {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {

constexpr std::size_t kIdlePerOrigin = 8;

bhttp::verb verb_of(Method m) {
  switch (m) {
    case Method::Get:
      return bhttp::verb::get;
    case Method::Post:
      return bhttp::verb::post;
    case Method::Patch:
      return bhttp::verb::patch;
    case Method::Delete:
      return bhttp::verb::delete_;
  }
  // Reached only by a value outside the enumeration, since the switch names each enumerator.
  return bhttp::verb::get;
}

}  // namespace

// Its own types are members: a type of the anonymous namespace would give
// this class, which has linkage, fields of none.
struct HttpClient::Impl {
  // connect sets exactly one of plain and tls, and tcp_layer relies on that: it dereferences plain
  // unchecked when tls is empty. The buffer belongs to the connection, not to an exchange, because
  // a read may take in bytes beyond the answer it was for.
  struct Connection {
    std::optional<beast::tcp_stream> plain;
    std::optional<beast::ssl_stream<beast::tcp_stream>> tls;
    beast::flat_buffer buffer;

    beast::tcp_stream& tcp_layer() { return tls ? beast::get_lowest_layer(*tls) : *plain; }
  };

  struct ExchangeFailure {
    std::string text;
    bool retry_fresh = false;  // a kept-alive connection the service had already closed
  };

  HttpOptions options;
  std::mutex mutex;
  // Keyed by Address::origin(), so scheme, host and port must all match before a connection is
  // reused. Touch it only with mutex held.
  std::map<std::string, std::vector<std::unique_ptr<Connection>>> idle;
  std::atomic<std::uint64_t> handshakes{0};

  explicit Impl(HttpOptions o) : options(std::move(o)) {}

  // Reading the system's trusted roots is most of a short program's time:
  // done at the first TLS connection, once, and never by a client that
  // makes none.
  asio::ssl::context& tls() {
    // Concurrent first callers wait here until the context exists. If building it throws, the flag
    // stays unset and the next call tries again.
    std::call_once(tls_loaded_, [this] { tls_.emplace(client_tls_context(options)); });
    return *tls_;
  }

  // Hands out the connection given back last, or null when none is idle. Whether the service has
  // closed it meanwhile is not tested here; exchange_on finds out and send tries again.
  std::unique_ptr<Connection> take(const std::string& origin) {
    std::lock_guard lock(mutex);
    auto it = idle.find(origin);
    if (it == idle.end() || it->second.empty()) return nullptr;
    auto c = std::move(it->second.back());
    it->second.pop_back();
    return c;
  }

  void give_back(const std::string& origin, std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex);
    auto& list = idle[origin];
    // With eight already idle, c is not stored and closes as it goes out of scope.
    if (list.size() < kIdlePerOrigin) list.push_back(std::move(c));
  }

  asio::awaitable<std::expected<std::unique_ptr<Connection>, std::string>> connect(const Address& a,
                                                                                   Clock::time_point deadline) {
    auto ex = co_await asio::this_coro::executor;
    error_code ec;
    tcp::resolver resolver(ex);
    asio::steady_timer limit(ex, deadline);
    // The resolver has no time limit of its own, so this timer cancels it at the deadline. When
    // the lookup finishes first, limit.cancel() makes the wait complete with e set, and the
    // resolver is left alone.
    limit.async_wait([&resolver](error_code e) {
      if (!e) resolver.cancel();
    });
    auto endpoints = co_await resolver.async_resolve(a.host, a.port, asio::redirect_error(asio::use_awaitable, ec));
    limit.cancel();
    if (ec) co_return std::unexpected(step_failure("resolve", ec));

    auto c = std::make_unique<Connection>();
    if (a.tls) {
      c->tls.emplace(ex, tls());
    } else {
      c->plain.emplace(ex);
    }
    c->tcp_layer().expires_at(deadline);
    co_await c->tcp_layer().async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::unexpected(step_failure("connect", ec));
    // A request goes out as a head and a body: without this the body waits
    // for the service's delayed acknowledgement of the head (tens of ms).
    c->tcp_layer().socket().set_option(tcp::no_delay(true), ec);
    // The result of set_option is not looked at: a connection without no_delay still works, only
    // slower. A plain connection is complete at this point.
    if (!a.tls) co_return c;

    // Must come before the handshake: the name goes out in its first message, and the certificate
    // is checked against it while the handshake runs.
    if (!name_tls_peer(*c->tls, a.host)) co_return std::unexpected(std::string("tls: server name refused"));
    // Counted before the outcome is known, so a handshake that fails counts too.
    handshakes.fetch_add(1, std::memory_order_relaxed);
    c->tcp_layer().expires_at(deadline);
    co_await c->tls->async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::unexpected(step_failure("tls handshake", ec));
    co_return c;
  }

  // One body for both stream types: bytes go through stream, while c supplies the timer and the
  // read buffer. keep is written only on success, so after a failure the caller's false stands.
  template <class Stream>
  asio::awaitable<std::expected<HttpResponse, ExchangeFailure>> exchange_on(Stream& stream, Connection& c,
                                                                            bhttp::request<bhttp::string_body>& msg,
                                                                            Clock::time_point deadline, bool reused,
                                                                            bool& keep) {
    error_code ec;
    c.tcp_layer().expires_at(deadline);
    co_await bhttp::async_write(stream, msg, asio::redirect_error(asio::use_awaitable, ec));
    // A failed write on a pooled connection asks for another attempt; on a new connection it is
    // final.
    if (ec) co_return std::unexpected(ExchangeFailure{step_failure("send", ec), reused});
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(options.body_limit);
    c.tcp_layer().expires_at(deadline);
    co_await bhttp::async_read(stream, c.buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      // Nothing came back on a pooled connection: the service closed it while idle.
      bool stale = reused && !parser.got_some();
      if (ec == bhttp::error::body_limit) co_return std::unexpected(ExchangeFailure{"read: the answer is too large", false});
      co_return std::unexpected(ExchangeFailure{step_failure("read", ec), stale});
    }
    auto response = parser.release();
    // Decided by the answer's version and Connection field: an HTTP/1.1 answer keeps the
    // connection unless it says close.
    keep = response.keep_alive();
    co_return HttpResponse{response.result_int(), std::move(response.body()),
                           std::string(response[bhttp::field::location])};
  }

 private:
  std::once_flag tls_loaded_;
  std::optional<asio::ssl::context> tls_;
};

HttpClient::HttpClient(HttpOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {}
HttpClient::~HttpClient() = default;

std::uint64_t HttpClient::tls_handshakes() const { return impl_->handshakes.load(); }
const HttpOptions& HttpClient::options() const { return impl_->options; }

asio::awaitable<HttpResult> HttpClient::send(const HttpRequest& request) {
  // The coroutine's own share of Impl: the pool and the options stay alive even if the HttpClient
  // is destroyed while this exchange is suspended.
  std::shared_ptr<Impl> impl = impl_;
  auto address = parse_address(request.url);
  if (!address) co_return std::unexpected(address.error());
  // A point in time, not a duration, so both attempts share it: with 20 s allowed and 3 s spent on
  // a pooled connection, a new one has 17 s left.
  const Clock::time_point deadline = Clock::now() + impl->options.deadline;

  bhttp::request<bhttp::string_body> msg{verb_of(request.method), address->target, 11};
  bool default_port = address->port == (address->tls ? "443" : "80");
  std::string host = address->host.find(':') != std::string::npos ? "[" + address->host + "]" : address->host;
  // The default port is left out: https on 443 sends "host", on 8443 "host:8443".
  msg.set(bhttp::field::host, default_port ? host : host + ":" + address->port);
  msg.set(bhttp::field::user_agent, "Wenlo");
  msg.set(bhttp::field::accept, "application/json");
  if (!request.bearer.empty()) msg.set(bhttp::field::authorization, "Bearer " + request.bearer);
  if (request.json_body) {
    msg.set(bhttp::field::content_type, "application/json");
    msg.body() = *request.json_body;
  }
  msg.keep_alive(true);
  // Derives Content-Length from the body, so it has to follow the assignment of the body above.
  msg.prepare_payload();

  const std::string origin = address->origin();
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<Impl::Connection> c = impl->take(origin);
    bool reused = c != nullptr;
    if (!c) {
      auto fresh = co_await impl->connect(*address, deadline);
      if (!fresh) co_return std::unexpected(std::move(fresh.error()));
      c = std::move(*fresh);
    }
    bool keep = false;
    // Two statements: g++ 12 mishandles co_await inside a conditional expression.
    std::expected<HttpResponse, Impl::ExchangeFailure> outcome;
    if (c->tls) {
      outcome = co_await impl->exchange_on(*c->tls, *c, msg, deadline, reused, keep);
    } else {
      outcome = co_await impl->exchange_on(*c->plain, *c, msg, deadline, reused, keep);
    }
    if (!outcome) {
      // c is destroyed at the end of this pass, which closes the dead connection. Writing does not
      // consume msg, so the next pass sends it again.
      if (outcome.error().retry_fresh) continue;
      co_return std::unexpected(std::move(outcome.error().text));
    }
    if (keep) impl->give_back(origin, std::move(c));
    co_return std::move(*outcome);
  }
  // Reached when both attempts took pooled connections that failed as stale. A new connection
  // never sets retry_fresh, so its result returns from inside the loop.
  co_return std::unexpected(std::string("send: the connection was closed"));
}

}  // namespace wenlo::online

namespace wenlo::online {

std::string status_line_text(unsigned status) {
  std::string text = std::to_string(status) + " ";
  // A code Beast does not list maps to unknown: 299 gives "299 <unknown status code>", while 404
  // gives "404 Not Found".
  if (bhttp::int_to_status(status) == bhttp::status::unknown) return text + "<unknown status code>";
  return text + std::string(bhttp::obsolete_reason(bhttp::int_to_status(status)));
}

}  // namespace wenlo::online
