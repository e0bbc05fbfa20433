/*
 * Accepts connections and runs each as an HttpSession: read a header, judge it, read the body,
 * route it, write the answer, then read again if the connection is kept. An upgrade on the events
 * path moves the socket and its slot into an EventSocket, which the server remembers weakly for
 * broadcasts. Each pending operation holds its session through a shared pointer, so a handler that
 * starts nothing further lets the session end. Sessions have no locks, so work from other threads
 * must be posted to the io_context.
 */
#include "webhost/server.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <iostream>

#include "app/page_rules.hpp"
#include "core/json/value_tree.hpp"
#include "webhost/frontend_log.hpp"
#include "web_assets/web_assets.hpp"

namespace wenlo::webhost {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

constexpr std::string_view kInvokePrefix = "/__shell/invoke/";
constexpr std::string_view kBridgePath = "/__shell/bridge.js";
constexpr std::string_view kEventsPath = "/__shell/events";
constexpr std::string_view kOpenPath = "/__shell/open";
constexpr std::string_view kPageEvent = "store-changed";

// A missing field and an empty one both give an empty view, and of repeated fields only the first
// is seen. The view points into the request and must not outlive it.
std::string_view header(const Request& req, http::field field) {
  auto it = req.find(field);
  return it == req.end() ? std::string_view{} : std::string_view(it->value().data(), it->value().size());
}

// Without a '?' find gives npos and the whole target is kept; "/sticky.html?id=3" becomes
// "/sticky.html".
std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

// Every answer carries the policy and no CORS headers: pages reach nothing
// but their own origin.
Response respond(const Request& req, http::status status, std::string_view type, std::string body) {
  Response res{status, req.version()};
  res.set(http::field::server, "wenlo-webhost");
  res.set("Content-Security-Policy", web::kContentSecurityPolicy);
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Referrer-Policy", "no-referrer");
  if (!type.empty()) res.set(http::field::content_type, type);
  res.body() = std::move(body);
  res.keep_alive(req.keep_alive());
  // Works out Content-Length from the body, so the body must be in place first.
  res.prepare_payload();
  return res;
}

Response plain(const Request& req, http::status status, std::string text) {
  return respond(req, status, "text/plain; charset=utf-8", std::move(text));
}

Response json_answer(const Request& req, std::string json) {
  return respond(req, http::status::ok, "application/json; charset=utf-8", std::move(json));
}

// The host's bridge goes first in the head, before any page script.
std::string with_bridge(std::string html) {
  auto at = html.find("<head>");
  // 6 is the length of "<head>", so the tag lands right behind it. A page without exactly that
  // text is returned unchanged.
  if (at != std::string::npos) html.insert(at + 6, "<script src=\"/__shell/bridge.js\"></script>");
  return html;
}

// Text that does not parse, a value that is no object and a field that is no string all give empty
// strings, so even a bad report yields a line.
std::string frontend_error_line_of(const std::string& args) {
  auto value = json::parse(args);
  auto text = [&](const char* key) {
    return value && value->is_object() && (*value)[key].is_string() ? (*value)[key].get<std::string>() : std::string();
  };
  return frontend_error_line(text("context"), text("message"));
}

std::string event_json(std::string_view event, const json::Value& payload) {
  return json::write(json::Value{{"event", event}, {"payload", payload}});
}

}  // namespace

// One page's event channel. Writes are queued: a broadcast may come while
// the previous message is still going out.
class EventSocket : public std::enable_shared_from_this<EventSocket> {
 public:
  // Takes over the slot the HttpSession held, so the connection stays counted, and counted once.
  EventSocket(tcp::socket socket, Server& server, Server::Slot slot)
      : ws_(std::move(socket)), server_(server), slot_(std::move(slot)) {}

  void accept(Request req) {
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "wenlo-webhost"); }));
    // HttpSession has already read the upgrade request, so the handshake is finished from it. The
    // socket joins the server's list only after that succeeds; a broadcast therefore cannot write
    // to it too early.
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->server_.add_socket(self);
      self->read();
    });
  }

  void send(std::shared_ptr<const std::string> message) {
    queue_.push_back(std::move(message));
    // The message being written stays at the front until its write ends, so a size of 1 means that
    // nothing was going out. Otherwise the running write reaches this message by itself. A second
    // write started here would overlap the first, which a Beast stream does not allow.
    if (queue_.size() == 1) write();
  }

 private:
  // Keeps a read pending for as long as the page is connected; Beast also handles ping and close
  // frames inside it. A failed read ends the loop, and the socket is destroyed once no other
  // operation holds it.
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->on_message(beast::buffers_to_string(self->buffer_.data()));
      // The next read appends to the buffer, so the old message has to go first.
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  // A page may send only "store-changed"; anything else would let a page
  // forge the programs' own events.
  void on_message(const std::string& text) {
    auto message = json::parse(text);
    if (!message || !message->is_object() || !(*message)["event"].is_string()) {
      std::cerr << "webhost: unreadable page event refused\n";
      return;
    }
    std::string event = (*message)["event"];
    if (event != kPageEvent) {
      std::cerr << "webhost: page event refused: " << display_field(event, 80) << "\n";
      return;
    }
    // The message is rebuilt from the event and payload alone, so other keys are dropped, and a
    // missing payload becomes null. The sending page is in the list too and gets its own event
    // back.
    server_.broadcast(event_json(event, message->value("payload", json::Value())));
  }

  void write() {
    ws_.text(true);
    // The buffer only refers to the queued string, so the string is popped in the handler and not
    // before. After a failed write it stays at the front, which keeps later sends from starting a
    // write on the broken stream.
    ws_.async_write(net::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  Server& server_;
  // Held only for its release, which gives the connection's place back.
  Server::Slot slot_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
};

// One HTTP connection: one request at a time, kept alive. Each wait has its
// deadline: for a request to start, for its header, for its body and the
// answer. The guard judges the header, so a refused request's body is never
// read.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Server& server, Server::Slot slot)
      : stream_(std::move(socket)), server_(server), slot_(std::move(slot)) {}

  // Starts one request, first from Server::accept and later from send when the connection is kept.
  // The parser is built anew because a Beast parser serves a single message.
  void read() {
    parser_.emplace();
    // A body over 8 MiB fails the read, and the connection ends without an answer.
    parser_->body_limit(8 * 1024 * 1024);
    // Bytes left from the last read already belong to the next request. Waiting for more could
    // last until the idle limit if the client has sent all it had.
    if (buffer_.size() > 0) return read_header();
    stream_.expires_after(server_.limits().idle);
    // Reading raw bytes first keeps the idle wait apart from the header's shorter deadline. commit
    // makes the n bytes readable, and the header parser starts with them.
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      if (ec) return;
      self->buffer_.commit(n);
      self->read_header();
    });
  }

 private:
  void read_header() {
    // Replaces the idle deadline. When it passes, the stream closes the socket and the read ends
    // with an error.
    stream_.expires_after(server_.limits().header);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->judged(self->parser_->get());
    });
  }

  void judged(const Request& head) {
    // The facts are views into the parser's header, used up before the parser reads on. The last
    // one reports a repeated Host or Origin, which header() would hide by returning the first.
    const RequestFacts facts{std::string_view(head.target().data(), head.target().size()),
                             header(head, http::field::host),
                             header(head, http::field::cookie),
                             header(head, http::field::origin),
                             websocket::is_upgrade(head),
                             head.count(http::field::host) > 1 || head.count(http::field::origin) > 1};
    const Verdict verdict = judge(facts, server_.identity());
    switch (verdict) {
      case Verdict::Malformed: return refuse(head, http::status::bad_request, "Bad request.\n");
      case Verdict::WrongHost: return refuse(head, http::status::forbidden, "Wrong host.\n");
      case Verdict::NoToken: return refuse(head, http::status::forbidden, "Forbidden.\n");
      case Verdict::WrongOrigin: return refuse(head, http::status::forbidden, "Wrong origin.\n");
      // Both go on to the body; the verdict travels with the handler, so that handle can tell them
      // apart.
      case Verdict::Launch:
      case Verdict::Serve: break;
    }
    stream_.expires_after(server_.limits().body);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this(), verdict](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->handle(self->parser_->release(), verdict);
    });
  }

  // The body is left unread, so the connection ends with the answer.
  void refuse(const Request& head, http::status status, std::string text) {
    Response res = plain(head, status, std::move(text));
    // Also stops send from reading again, which would take the unread body for the next request.
    res.keep_alive(false);
    send(std::move(res));
  }

  // Routes what the guard let through, and the order matters: the test endpoints come before the
  // method check because they take posts, and files come last as the fallback for GET and HEAD.
  void handle(Request req, Verdict verdict) {
    bool websocket = websocket::is_upgrade(req);
    if (verdict == Verdict::Launch) {
      // The browser asks for the start page in a new request, which the guard judges afresh, now
      // with the cookie set.
      Response res = plain(req, http::status::see_other, "");
      res.set(http::field::set_cookie, token_cookie(server_.identity()));
      res.set(http::field::location, "/index.html");
      return send(std::move(res));
    }
    std::string_view path = path_of(std::string_view(req.target().data(), req.target().size()));
    if (websocket) {
      if (path != kEventsPath) return send(plain(req, http::status::not_found, "No such channel.\n"));
      // An event channel may stay silent as long as its page is open, so no HTTP deadline may
      // remain.
      stream_.expires_never();
      // Socket and slot leave together; with no operation pending, this session then ends.
      auto socket = std::make_shared<EventSocket>(stream_.release_socket(), server_, std::move(slot_));
      socket->accept(std::move(req));
      return;
    }
    if (path.starts_with(kInvokePrefix) && req.method() == http::verb::post) return invoke(std::move(req), path);
    if (path == kOpenPath && req.method() == http::verb::post) return send(open_outside(req));
    if (path.starts_with("/__test/")) return send(test_endpoint(req, path));
    if (req.method() != http::verb::get && req.method() != http::verb::head)
      return send(plain(req, http::status::method_not_allowed, "Method not allowed.\n"));
    if (path == kBridgePath)
      return send(respond(req, http::status::ok, "text/javascript; charset=utf-8",
                          std::string(web::bridge_script("webhost-bridge"))));
    send(asset(req, path == "/" ? "/index.html" : path));
  }

  // An unknown key gives 404, a known one that cannot be expanded 500. HTML is patched after
  // expansion and before respond measures its length.
  Response asset(const Request& req, std::string_view key) {
    const web::Asset* found = web::find_asset(key);
    if (!found) return plain(req, http::status::not_found, "Not found.\n");
    auto bytes = web::expand(*found);
    if (!bytes) return plain(req, http::status::internal_server_error, "A built file is broken.\n");
    if (key.ends_with(".html")) *bytes = with_bridge(std::move(*bytes));
    return respond(req, http::status::ok, found->content_type, std::move(*bytes));
  }

  // Answers with status 200 whether the command succeeds or fails; the envelope tells which. The
  // next request waits for the reply, since only send starts another read.
  void invoke(Request req, std::string_view path) {
    // Copied because path is a view into req, which is moved away below.
    std::string command(path.substr(kInvokePrefix.size()));
    std::string args = req.body().empty() ? "{}" : req.body();
    // Taken before dispatch, so even an unknown command is recorded and uses up what was armed for
    // it.
    auto armed = server_.hooks().take(command, args);
    if (command == "log_js_error") note_frontend_error(args);
    // May be called from any thread, since it posts the send to the server's own. It keeps the
    // session alive while a command runs. A call moves the request out, so each copy of reply can
    // be used once.
    auto reply = [self = shared_from_this(), req = std::move(req)](commands::Answer answer) mutable {
      net::post(self->server_.io(), [self, req = std::move(req), answer = std::move(answer)] {
        self->send(json_answer(req, answer.envelope()));
      });
    };
    // An armed failure stands in for the command: nothing is dispatched, and a delay armed with it
    // is used up without waiting.
    if (armed.failure) return reply(std::move(*armed.failure));
    auto run = [self = shared_from_this(), command, args, reply]() mutable {
      // dispatch gets its own copy of reply, so the one kept here is still unused when it returns
      // false for an unknown command.
      if (!self->server_.commands().dispatch({command, args, reply}))
        reply(commands::Answer::shell_text(commands::command_not_found_text(command)));
    };
    if (armed.delay.count() == 0) return run();
    auto timer = std::make_shared<net::steady_timer>(server_.io(), armed.delay);
    // The handler holds the timer; otherwise it would be destroyed on return, which cancels the
    // wait, and as the error is ignored the command would run at once.
    timer->async_wait([timer, run](beast::error_code) mutable { run(); });
  }

  // A link the page opens in a new window: the desktop window refuses the
  // window and hands http, https and mailto addresses to the desktop's
  // handler; here they go to the host's opener, and anything else nowhere.
  Response open_outside(const Request& req) {
    // The checks go from the request to the host: 400 without a string url, 403 for an address not
    // to be opened, 503 with no opener, 500 when the opener fails.
    auto body = json::parse(req.body().empty() ? "{}" : req.body());
    if (!body || !body->is_object() || !(*body)["url"].is_string())
      return plain(req, http::status::bad_request, "An address, please.\n");
    std::string url = (*body)["url"];
    if (!app::opens_with_desktop(url)) return plain(req, http::status::forbidden, "Not an address to open.\n");
    if (!server_.opener()) return plain(req, http::status::service_unavailable, "Nothing here opens pages.\n");
    if (auto opened = server_.opener()->open_url(url); !opened)
      return plain(req, http::status::internal_server_error, opened.error() + "\n");
    return json_answer(req, "null");
  }

  // The host keeps each report for the tests, escaped and capped as it logs it.
  void note_frontend_error(const std::string& args) { server_.hooks().record_frontend_error(frontend_error_line_of(args)); }

  // GET reads back what was recorded; other methods change the hooks and need a JSON object. An
  // empty body counts as {}, so a reset needs none.
  Response test_endpoint(const Request& req, std::string_view path) {
    TestHooks& hooks = server_.hooks();
    if (req.method() == http::verb::get) {
      if (path == "/__test/calls") return json_answer(req, hooks.calls_json());
      if (path == "/__test/frontend-errors") return json_answer(req, hooks.frontend_errors_json());
      return plain(req, http::status::not_found, "No such test endpoint.\n");
    }
    auto body = json::parse(req.body().empty() ? "{}" : req.body());
    if (!body || !body->is_object()) return plain(req, http::status::bad_request, "A JSON object, please.\n");
    const json::Value& b = *body;
    auto command = b.value("command", std::string());
    if (path == "/__test/emit" && b["event"].is_string()) {
      // Unlike a page, a test may send an event of any name.
      server_.broadcast(event_json(b["event"].get<std::string>(), b.value("payload", json::Value())));
    } else if (path == "/__test/fail" && !command.empty() && (b["error"].is_object() || b["error"].is_string())) {
      hooks.fail_next(command, b["error"].is_string()
                                   ? commands::Answer::shell_text(b["error"].get<std::string>())
                                   : commands::Answer{commands::Answer::Kind::Error, json::write(b["error"])});
    } else if (path == "/__test/delay" && !command.empty() && b["ms"].is_number_unsigned()) {
      // Negative and fractional numbers are not unsigned and end in the 400 below; 250 arms a
      // quarter of a second.
      hooks.delay_next(command, std::chrono::milliseconds(b["ms"].get<std::uint64_t>()));
    } else if (path == "/__test/file-dialog") {
      hooks.answer_next_dialog(b["path"].is_string() ? std::optional(b["path"].get<std::string>()) : std::nullopt);
    } else if (path == "/__test/reset") {
      hooks.reset();
    } else {
      return plain(req, http::status::bad_request, "Unknown test endpoint or arguments.\n");
    }
    return json_answer(req, "null");
  }

  void send(Response res) {
    // async_write only refers to the response, so the handler shares it until the write is done.
    auto owned = std::make_shared<Response>(std::move(res));
    // Counted afresh, so the time a command took is not charged to the write.
    stream_.expires_after(server_.limits().body);
    http::async_write(stream_, *owned, [self = shared_from_this(), owned](beast::error_code ec, std::size_t) {
      if (ec) return;
      // Goes by the answer's flag, not the request's, which is how refuse ends a connection.
      // Otherwise only the sending side is shut down.
      if (owned->keep_alive()) self->read();
      else self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    });
  }

  beast::tcp_stream stream_;
  Server& server_;
  Server::Slot slot_;
  // Kept across requests, because a read may take in the start of the next one.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

Server::Server(net::io_context& io, commands::CommandHost& commands, TestHooks& hooks, std::string token,
               ServerLimits limits)
    : io_(io),
      acceptor_(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)),
      accept_pause_(io),
      limits_(limits),
      commands_(commands),
      hooks_(hooks) {
  identity_.token = std::move(token);
  // Port 0 was asked for, so the real number is known only after binding.
  identity_.port = acceptor_.local_endpoint().port();
}

// The constructor already listens, so clients may connect earlier; they are served from here on.
void Server::start() { accept(); }

std::optional<Server::Slot> Server::take_slot() {
  // Adds first and takes back on refusal, so two callers cannot both get the last place. With a
  // limit of 256, a caller that sees 255 gets a slot and one that sees 256 does not.
  if (open_->fetch_add(1) >= limits_.connections) {
    open_->fetch_sub(1);
    return std::nullopt;
  }
  // A shared_ptr runs its deleter even for a null pointer, so this works as a counted guard. The
  // deleter holds the counter and not the server.
  return Slot(nullptr, [open = open_](void*) { open->fetch_sub(1); });
}

// A failed accept (no file descriptor left) waits before the next, instead
// of failing again at once for as long as the cause lasts.
void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // A closed acceptor ends the loop, as no further accept is started.
    if (!acceptor_.is_open()) return;
    if (ec) {
      accept_pause_.expires_after(limits_.accept_pause);
      accept_pause_.async_wait([this](beast::error_code) { accept(); });
      return;
    }
    // Without a slot the socket is closed as this handler ends, and accepting goes on.
    if (auto slot = take_slot()) std::make_shared<HttpSession>(std::move(socket), *this, std::move(*slot))->read();
    accept();
  });
}

void Server::add_socket(const std::shared_ptr<EventSocket>& socket) {
  // Closed pages are swept out only when a new one joins; until then broadcast skips them.
  std::erase_if(sockets_, [](const auto& weak) { return weak.expired(); });
  sockets_.push_back(socket);
}

void Server::broadcast(std::string event_json) {
  auto message = std::make_shared<const std::string>(std::move(event_json));
  // Posted even from the server's own thread, so the list and the queues need no lock. The pages'
  // queues share one copy of the text.
  net::post(io_, [this, message] {
    for (const auto& weak : sockets_)
      if (auto socket = weak.lock()) socket->send(message);
  });
}

}  // namespace wenlo::webhost
