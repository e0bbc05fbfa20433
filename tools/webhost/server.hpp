// The test host's HTTP and WebSocket server on 127.0.0.1: the embedded pages
// with the host's bridge injected, command calls as posts, events both ways
// over one WebSocket per page, and the test endpoints. One thread runs it;
// command answers come back from the runtime's threads by posting to it.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/host.hpp"
#include "webhost/guard.hpp"
#include "webhost/test_hooks.hpp"

namespace wenlo::webhost {

class EventSocket;

// How long a connection may take and how many there may be, so that no
// local program can hold the host's connections or spin it.
struct ServerLimits {
  std::chrono::milliseconds idle{std::chrono::seconds(60)};    // waiting for a request
  std::chrono::milliseconds header{std::chrono::seconds(10)};  // a request's header, from its first byte
  std::chrono::milliseconds body{std::chrono::seconds(60)};    // its body, and writing the answer
  std::size_t connections = 256;                               // more are closed at once
  std::chrono::milliseconds accept_pause{100};                 // after a failed accept (too many files)
};

class Server {
 public:
  // Binds 127.0.0.1 on a port the system chooses.
  Server(boost::asio::io_context& io, commands::CommandHost& commands, TestHooks& hooks, std::string token,
         ServerLimits limits = {});

  void start();
  const Identity& identity() const { return identity_; }

  // What a page's links to the outside are handed to, as the desktop
  // window hands them to its handler (not owned; none: they go nowhere).
  void set_opener(commands::Opener* opener) { opener_ = opener; }
  commands::Opener* opener() const { return opener_; }

  // Sends {event, payload} to every open page; callable from any thread.
  void broadcast(std::string event_json);

  // Used by the connection classes.
  boost::asio::io_context& io() { return io_; }
  commands::CommandHost& commands() { return commands_; }
  TestHooks& hooks() { return hooks_; }
  const ServerLimits& limits() const { return limits_; }
  void add_socket(const std::shared_ptr<EventSocket>& socket);

  // Held by each open connection, HTTP or WebSocket; shared, since a
  // connection may outlive the server at shutdown.
  using Slot = std::shared_ptr<void>;

 private:
  void accept();
  std::optional<Slot> take_slot();

  boost::asio::io_context& io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer accept_pause_;
  ServerLimits limits_;
  std::shared_ptr<std::atomic<std::size_t>> open_ = std::make_shared<std::atomic<std::size_t>>(0);
  commands::CommandHost& commands_;
  TestHooks& hooks_;
  commands::Opener* opener_ = nullptr;
  Identity identity_;
  std::vector<std::weak_ptr<EventSocket>> sockets_;  // touched on the server's thread only
};

}  // namespace wenlo::webhost
