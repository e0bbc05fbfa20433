// The test host's HTTP and WebSocket server on 127.0.0.1: the embedded pages
// with the host's bridge injected, command calls as posts, events both ways
// over one WebSocket per page, and the test endpoints. One thread runs it;
// command answers come back from the runtime's threads by posting to it.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/host.hpp"
#include "webhost/guard.hpp"
#include "webhost/test_hooks.hpp"

namespace wenlo::webhost {

class EventSocket;

class Server {
 public:
  // Binds 127.0.0.1 on a port the system chooses.
  Server(boost::asio::io_context& io, commands::CommandHost& commands, TestHooks& hooks, std::string token);

  void start();
  const Identity& identity() const { return identity_; }

  // Sends {event, payload} to every open page; callable from any thread.
  void broadcast(std::string event_json);

  // Used by the connection classes.
  boost::asio::io_context& io() { return io_; }
  commands::CommandHost& commands() { return commands_; }
  TestHooks& hooks() { return hooks_; }
  void add_socket(const std::shared_ptr<EventSocket>& socket);

 private:
  void accept();

  boost::asio::io_context& io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  commands::CommandHost& commands_;
  TestHooks& hooks_;
  Identity identity_;
  std::vector<std::weak_ptr<EventSocket>> sockets_;  // touched on the server's thread only
};

}  // namespace wenlo::webhost
