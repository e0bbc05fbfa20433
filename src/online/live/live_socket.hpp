// One WebSocket to the service: wss:// over the online client's TLS (the
// peer verified, SNI), or ws:// to this machine only. Opening is bounded;
// once open, a connection that stays silent past the idle limit ends (a ping
// goes out at half of it), and a message over the limit ends it too.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "online/http/address.hpp"

namespace wenlo::online {

struct LiveOptions;

// Ends whatever an attempt or a connection is waiting on, at once. Set by
// the one that waits, called by the one that watches the session.
struct Interrupt {
  std::function<void()> now;
  void operator()() const {
    if (now) now();
  }
};

// The address a ws:// or wss:// URL names, with the rule of every
// connection to the service: TLS, or plain only to this machine.
std::expected<Address, std::string> live_address(const std::string& url);

struct LiveFrame {
  enum class Kind : unsigned char { Text, Binary, Ended, TooLarge };
  Kind kind = Kind::Ended;
  std::string data;
  std::string error;  // why it ended
};

class LiveSocket {
 public:
  // Opens `url` within the attempt limit. The failure is a description
  // that never holds the address.
  static boost::asio::awaitable<std::expected<std::unique_ptr<LiveSocket>, std::string>> open(
      const std::string& url, boost::asio::ssl::context& tls, const LiveOptions& options, Interrupt& interrupt);

  ~LiveSocket();
  // The next message; pings are answered with their payload while reading.
  boost::asio::awaitable<LiveFrame> read();
  // Drops the connection without a closing handshake.
  void close_now();

  struct Streams;

 private:
  LiveSocket();
  std::unique_ptr<Streams> streams_;
};

}  // namespace wenlo::online
