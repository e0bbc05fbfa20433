/*
 * Runs a small HTTP and WebSocket service on the loopback address, with TLS when a certificate is
 * given, whose answers tests can disturb. start() loads the state, binds the port and runs two
 * threads over one io_context. Each accepted socket gets a coroutine on its own strand, which
 * reads requests in a loop and passes them to the controls, to a planned mischief or to the
 * service state. An upgrade on /ws leaves that loop for the live hub. Counts and mischief are
 * shared between connections under one mutex.
 */
#include "service_double/server.hpp"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "core/util/file_io.hpp"
#include "service_double/live_hub.hpp"

namespace wenlo::service_double {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// What the controls asked for the next requests of one path. Named outside
// an anonymous namespace: the server's members and coroutine frames hold it.
struct Mischief {
  // Fail answers with the given status and body, Stall leaves the request unanswered, and Cut
  // breaks off in the middle of a body.
  enum class Kind : unsigned char { Fail, Stall, Cut };
  Kind kind = Kind::Fail;
  unsigned count = 0;
  unsigned status = 500;
  std::string body;
};

struct ServiceDouble::Impl {
  DoubleOptions options;
  ServiceState state;
  asio::io_context io;
  std::optional<asio::ssl::context> tls;
  // Built from io, so it has to be declared after it.
  tcp::acceptor acceptor{io};
  std::string base_url;
  std::vector<std::thread> threads;
  // Guards mischief and counts, which connections on both threads and the test's own thread reach.
  mutable std::mutex mutex;
  std::map<std::string, Mischief> mischief;
  std::map<std::string, std::uint64_t> counts;
  std::atomic<std::uint64_t> handshakes{0};
  std::atomic<bool> stopped{false};

  LiveHub live;

  // The later members read from options and not from o, which has been moved from by then. This
  // relies on options being declared first.
  explicit Impl(DoubleOptions o)
      : options(std::move(o)), state(options.token_ttl_seconds), live(options.live_ping_interval) {}

  // Counts the request whether or not mischief is planned, then uses up one turn. With a count of
  // 2, the first two requests to the path misbehave; the second erases the entry and the third is
  // answered normally.
  std::optional<Mischief> take_mischief(const std::string& path) {
    std::lock_guard lock(mutex);
    ++counts[path];
    auto it = mischief.find(path);
    if (it == mischief.end() || it->second.count == 0) return std::nullopt;
    Mischief m = it->second;
    if (--it->second.count == 0) mischief.erase(it);
    return m;
  }

  Response control(const std::string& path, const Request& request) {
    // A body that does not parse counts as an empty object, so a control then works with its
    // defaults or, where it needs a path, is refused.
    auto body = request.body.empty() ? json::Value::object() : json::parse(request.body).value_or(json::Value::object());
    if (path == "/_double/counts") {
      std::lock_guard lock(mutex);
      json::Value v = json::Value::object();
      v["requests"] = json::Value::object();
      for (const auto& [p, n] : counts) v["requests"][p] = n;
      v["handshakes"] = handshakes.load();
      return Response{200, json::write(v)};
    }
    if (path == "/_double/expire-tokens") {
      state.expire_access_tokens();
      return Response{200, "{}"};
    }
    if (path == "/_double/browser") {
      state.set_browser_account(body.value("email", ""), body.value("displayName", ""));
      return Response{200, "{}"};
    }
    if (path.starts_with("/_double/live/")) {
      // An unknown live control falls through to the lookup below, which refuses it with a 404.
      if (auto r = live.control(path, body)) return *r;
    }
    static const std::map<std::string, Mischief::Kind> kinds = {
        {"/_double/fail", Mischief::Kind::Fail}, {"/_double/stall", Mischief::Kind::Stall}, {"/_double/cut", Mischief::Kind::Cut}};
    auto kind = kinds.find(path);
    if (kind == kinds.end() || !body.contains("path")) return refuse(404, "not-found", "No such control.");
    Mischief m{kind->second, body.value("count", 1u), body.value("status", 500u), body.value("body", std::string())};
    std::lock_guard lock(mutex);
    // Replaces an earlier plan for the same path instead of adding to it. The key must equal the
    // request path without its query, because that is what serve() looks up.
    mischief[body["path"].get<std::string>()] = std::move(m);
    return Response{200, "{}"};
  }

  void save_state() {
    // Without a state file the state lives in memory alone. A failed write is ignored, and the
    // request is still answered.
    if (options.state_file.empty()) return;
    (void)write_file_atomically(options.state_file, json::write(state.snapshot()));
  }

  template <class Stream>
  asio::awaitable<void> serve(Stream& stream, beast::tcp_stream& tcp_layer) {
    // Kept across requests, since a read may already have taken in the start of the next one. The
    // parser, in contrast, serves a single message and is made anew each time.
    beast::flat_buffer buffer;
    for (;;) {
      error_code ec;
      bhttp::request_parser<bhttp::string_body> parser;
      parser.body_limit(kBodyLimit + 1024);
      // Lifts the ten-second limit set for the TLS handshake, which would otherwise end a
      // connection that sits idle between requests.
      tcp_layer.expires_never();
      co_await bhttp::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      std::string target(parser.get().target());
      // "/ws?x=1" gives "/ws". Without a question mark find() returns npos and the whole target is
      // kept.
      std::string path = target.substr(0, target.find('?'));
      bool push = parser.get().method() == bhttp::verb::post && path.starts_with("/api/workspaces/") && path.ends_with("/ops");
      std::size_t limit = push ? kPushBodyLimit : kBodyLimit;
      Response response;
      bool too_large = parser.content_length() && *parser.content_length() > limit;
      if (too_large) {
        // Answered from the header alone; the body is never read.
        response = refuse(413, "too-large", "That change is too large to sync.");
        co_await write(stream, response, false);
        co_return;
      }
      co_await bhttp::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      auto& msg = parser.get();
      Request request{std::string(msg.method_string()), target, "", msg.body()};
      // The scheme is matched exactly, with its blank; those are the seven characters skipped. Any
      // other header leaves the bearer empty.
      if (auto auth = msg[bhttp::field::authorization]; auth.starts_with("Bearer ")) request.bearer = std::string(auth.substr(7));
      // A plain request to /ws goes on as ordinary HTTP. After an upgrade the stream no longer
      // carries HTTP, so the loop must not resume.
      if (path == "/ws" && boost::beast::websocket::is_upgrade(msg)) {
        co_await upgrade(stream, msg);
        co_return;
      }
      // Controls are matched before mischief, so they are neither counted nor disturbed, and a
      // test can still reach them while other paths fail.
      if (path.starts_with("/_double/")) {
        response = control(path, request);
      } else if (auto m = take_mischief(path)) {
        if (m->kind == Mischief::Kind::Stall) {
          // Holds the connection until the client gives up or the double stops.
          asio::steady_timer forever(co_await asio::this_coro::executor, std::chrono::hours(1));
          co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, ec));
          co_return;
        }
        if (m->kind == Mischief::Kind::Cut) {
          // The header promises 100 bytes and 5 follow before the connection ends, so the client
          // sees a success status and then a truncated body.
          std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"cut";
          co_await asio::async_write(stream, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
          co_return;
        }
        response = Response{m->status, m->body, "text/html"};
      } else {
        response = state.handle(request);
        // Saved before the answer is written, so a client holding its answer does not run ahead of
        // the file.
        save_state();
      }
      bool keep = msg.keep_alive();
      if (!co_await write(stream, response, keep) || !keep) co_return;
    }
  }

  // The live channel: token and membership checked before the upgrade.
  template <class Stream>
  asio::awaitable<void> upgrade(Stream& stream, bhttp::request<bhttp::string_body>& msg) {
    {
      // Counted here because upgrades leave serve() before take_mischief, which also means that
      // mischief planned for /ws does not affect them.
      std::lock_guard lock(mutex);
      ++counts["/ws"];
    }
    // Comes before the membership check, so a stalled upgrade uses up its turn whoever asks.
    if (live.take_upgrade_stall()) {
      co_await live_detail::hold();
      co_return;
    }
    auto member = state.admit_live(std::string(msg.target()));
    if (!member) {
      co_await write(stream, member.error(), false);
      co_return;
    }
    // Wraps the stream by reference. The owner is connection(), whose frame outlives this one
    // because it is waiting for it.
    boost::beast::websocket::stream<Stream&> ws(stream);
    error_code ec;
    co_await ws.async_accept(msg, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    co_await live.serve(ws, std::move(*member));
  }

  template <class Stream>
  asio::awaitable<bool> write(Stream& stream, const Response& r, bool keep) {
    bhttp::response<bhttp::string_body> out{static_cast<bhttp::status>(r.status), 11};
    out.set(bhttp::field::server, "service-double");
    // Only an empty 204 goes without a content type.
    if (!r.body.empty() || r.status != 204) out.set(bhttp::field::content_type, r.content_type);
    if (!r.location.empty()) out.set(bhttp::field::location, r.location);
    out.body() = r.body;
    out.keep_alive(keep);
    // Sets Content-Length from the body, so the body must be in place first.
    out.prepare_payload();
    error_code ec;
    co_await bhttp::async_write(stream, out, asio::redirect_error(asio::use_awaitable, ec));
    co_return !ec;
  }

  asio::awaitable<void> connection(tcp::socket socket) {
    // An answer's head and body leave at once, as a real service's do.
    error_code nodelay;
    socket.set_option(tcp::no_delay(true), nodelay);
    beast::tcp_stream plain(std::move(socket));
    if (!tls) {
      co_await serve(plain, plain);
      error_code ignored;
      plain.socket().shutdown(tcp::socket::shutdown_both, ignored);
      co_return;
    }
    beast::ssl_stream<beast::tcp_stream> secure(std::move(plain), *tls);
    error_code ec;
    // Bounds the handshake, so a client that connects and says nothing is let go after ten
    // seconds.
    beast::get_lowest_layer(secure).expires_after(std::chrono::seconds(10));
    co_await secure.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    // Reached by completed handshakes only; a client that rejects the certificate during the
    // handshake is not counted.
    handshakes.fetch_add(1);
    co_await serve(secure, beast::get_lowest_layer(secure));
    // Gives the client one second to answer the TLS close before the stream is given up.
    beast::get_lowest_layer(secure).expires_after(std::chrono::seconds(1));
    co_await secure.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      error_code ec;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      // A connection cut short as the double stops ends that connection alone.
      asio::co_spawn(asio::make_strand(io), connection(std::move(socket)), [](std::exception_ptr) {});
    }
  }
};

std::expected<std::unique_ptr<ServiceDouble>, std::string> ServiceDouble::start(DoubleOptions options) {
  auto impl = std::make_unique<Impl>(std::move(options));
  // An empty certificate path means plain HTTP. The key is loaded only if the certificate was, so
  // the message reports the first failure.
  if (!impl->options.tls_cert.empty()) {
    impl->tls.emplace(asio::ssl::context::tls_server);
    error_code ec;
    impl->tls->use_certificate_chain_file(impl->options.tls_cert, ec);
    if (!ec) impl->tls->use_private_key_file(impl->options.tls_key, asio::ssl::context::pem, ec);
    if (ec) return std::unexpected("cannot load the certificate: " + ec.message());
  }
  if (!impl->options.state_file.empty()) {
    // A file that is missing, over 256 MiB or not valid JSON is passed over, and the double starts
    // with fresh state.
    if (auto saved = read_regular_file(impl->options.state_file, 256 * 1024 * 1024)) {
      if (auto v = json::parse(*saved)) impl->state.restore(*v);
    }
  }
  error_code ec;
  tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), impl->options.port);
  impl->acceptor.open(at.protocol(), ec);
  // Lets a restarted double bind its old port while connections of the previous one are still
  // winding down. Each step runs only if the one before succeeded, so ec keeps the first error.
  if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(at, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected("cannot listen: " + ec.message());
  // Read back from the socket because port 0 lets the system choose, so the address is known only
  // after binding.
  impl->base_url = std::string(impl->tls ? "https" : "http") + "://127.0.0.1:" +
                   std::to_string(impl->acceptor.local_endpoint().port());
  impl->state.set_base_url(impl->base_url);
  // The pointer stays valid when impl is moved into the ServiceDouble below, since the move passes
  // on ownership and leaves the Impl where it is.
  impl->state.set_push_listener([live = &impl->live](const std::string& workspace, const std::string& session,
                                                     std::uint64_t count) { live->changes(workspace, session, count); });
  // Spawned before the threads start, because run() returns at once when the io_context has no
  // work.
  asio::co_spawn(impl->io, impl->accept_loop(), [](std::exception_ptr) {});
  for (int i = 0; i < 2; ++i) impl->threads.emplace_back([io = &impl->io] { io->run(); });
  return std::unique_ptr<ServiceDouble>(new ServiceDouble(std::move(impl)));
}

ServiceDouble::ServiceDouble(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ServiceDouble::~ServiceDouble() { stop(); }

// The exchange lets the first caller alone do the work, so the destructor may follow an explicit
// stop. It joins the threads that run the handlers, so it must not be called from one of them. The
// acceptor is closed after the join, when no coroutine can be using it.
void ServiceDouble::stop() {
  if (impl_->stopped.exchange(true)) return;
  impl_->io.stop();
  for (auto& t : impl_->threads)
    if (t.joinable()) t.join();
  // Refused from now on, as a service that is down.
  boost::system::error_code ignored;
  impl_->acceptor.close(ignored);
}

const std::string& ServiceDouble::base_url() const { return impl_->base_url; }
ServiceState& ServiceDouble::state() { return impl_->state; }
std::uint64_t ServiceDouble::tls_handshakes() const { return impl_->handshakes.load(); }
// Takes the path without its query and gives 0 for one not requested so far.
std::uint64_t ServiceDouble::requests(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->counts.find(path);
  return it == impl_->counts.end() ? 0 : it->second;
}

}  // namespace wenlo::service_double
