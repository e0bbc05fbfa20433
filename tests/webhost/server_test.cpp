// The host's connections against a real socket: deadlines, the cap, and the
// header-only refusals. Limits are small here; each check waits for the
// connection to end, never for a time.
#include "webhost/server.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <filesystem>
#include <thread>

#include "commands/command_table.hpp"
#include "commands/scripted_shell.hpp"
#include "core/store/store.hpp"

namespace wenlo::webhost {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-webhost-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    if (server_) {
      io_.stop();
      thread_.join();
    }
    server_.reset();
    commands_.reset();
    std::filesystem::remove_all(dir_);
  }

  void start(ServerLimits limits, commands::Opener* opener = nullptr) {
    auto store = open_store_file((dir_ / "wenlo.db").string());
    ASSERT_TRUE(store) << store.error().display();
    auto registry = commands::CommandRegistry::of(commands::all_commands());
    ASSERT_TRUE(registry) << registry.error().display();
    commands_ = std::make_unique<commands::CommandHost>(std::move(*registry), std::move(*store));
    server_ = std::make_unique<Server>(io_, *commands_, hooks_, "0a1b", limits);
    server_->set_opener(opener);
    server_->start();
    thread_ = std::thread([this] {
      auto work = net::make_work_guard(io_);
      io_.run();
    });
  }

  tcp::socket connect() {
    tcp::socket socket(client_io_);
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server_->identity().port));
    return socket;
  }

  // Everything the host sends until it closes the connection.
  static std::string until_closed(tcp::socket& socket) {
    std::string got;
    boost::system::error_code ec;
    net::read(socket, net::dynamic_buffer(got), ec);
    return got;
  }

  std::string host_line() const { return "Host: " + server_->identity().host() + "\r\n"; }

  std::filesystem::path dir_;
  net::io_context io_;
  net::io_context client_io_;
  TestHooks hooks_;
  std::unique_ptr<commands::CommandHost> commands_;
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

ServerLimits quick(std::size_t connections = 8) {
  return ServerLimits{.idle = 50ms, .header = 50ms, .body = 50ms, .connections = connections, .accept_pause = 10ms};
}

// A connection that says nothing, or stops within its header or its body,
// is closed without an answer.
TEST_F(ServerTest, SilentAndStalledConnectionsAreClosed) {
  start(quick());
  const std::string stalls[] = {
      "",
      "GET /index.html HTTP/1.1\r\n",
      "POST /__shell/invoke/x HTTP/1.1\r\n" + host_line() + "Cookie: wenlo_token=0a1b\r\nContent-Length: 10\r\n\r\nabc",
  };
  for (const auto& stall : stalls) {
    SCOPED_TRACE(stall);
    auto socket = connect();
    net::write(socket, net::buffer(stall));
    EXPECT_EQ(until_closed(socket), "");
  }
}

// The header decides: a refused request is answered before its body comes,
// and a repeated Host or Origin is a bad request.
TEST_F(ServerTest, RefusalsComeOnTheHeader) {
  start(ServerLimits{.idle = 10s, .header = 10s, .body = 10s});
  struct Case {
    std::string head;
    const char* status;
  };
  const std::string token = "Cookie: wenlo_token=0a1b\r\n";
  const std::string close = "Connection: close\r\n\r\n";
  const Case cases[] = {
      {"POST /__shell/invoke/x HTTP/1.1\r\n" + host_line() + "Content-Length: 1000000\r\n\r\n", "403 Forbidden"},
      {"GET /index.html HTTP/1.1\r\n" + host_line() + host_line() + token + close, "400 Bad Request"},
      {"GET /index.html HTTP/1.1\r\nHost: evil.example\r\n" + host_line() + token + close, "400 Bad Request"},
      {"GET /index.html HTTP/1.1\r\n" + host_line() + token + "Origin: http://" + server_->identity().host() +
           "\r\nOrigin: http://evil.example\r\n" + close,
       "400 Bad Request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    auto socket = connect();
    net::write(socket, net::buffer(c.head));
    const auto answer = until_closed(socket);
    EXPECT_TRUE(answer.starts_with(std::string("HTTP/1.1 ") + c.status)) << answer;
  }
}

// Past the cap a connection is closed at once; those within it are served.
TEST_F(ServerTest, ConnectionsPastTheCapAreClosed) {
  start(ServerLimits{.idle = 10s, .header = 10s, .body = 10s, .connections = 2});
  const std::string request = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  auto first = connect();
  auto second = connect();
  auto third = connect();
  EXPECT_EQ(until_closed(third), "");
  for (auto* socket : {&first, &second}) {
    net::write(*socket, net::buffer(request));
    EXPECT_TRUE(until_closed(*socket).starts_with("HTTP/1.1 403")) << "served within the cap";
  }
  // Their slots come free once the host has let go of them.
  for (std::string answer; !answer.starts_with("HTTP/1.1 403");) {
    auto next = connect();
    boost::system::error_code ec;
    net::write(next, net::buffer(request), ec);
    answer = until_closed(next);
  }
}

// A link the page opens in a new window reaches the opener only when it is
// an address the desktop would hand to its browser or mail program.
TEST_F(ServerTest, OnlyOutsideAddressesReachTheOpener) {
  commands::RecordingOpener opener;
  start(ServerLimits{.idle = 10s, .header = 10s, .body = 10s}, &opener);
  struct Case {
    std::string body;
    const char* status;
  };
  const Case cases[] = {
      {R"j({"url":"https://example.test/a?b=1"})j", "200 OK"},
      {R"j({"url":"mailto:team@example.test"})j", "200 OK"},
      {R"j({"url":"javascript:alert(1)"})j", "403 Forbidden"},
      {R"j({"url":"file:///etc/passwd"})j", "403 Forbidden"},
      {R"j({"url":"http:"})j", "403 Forbidden"},
      {R"j({"url":"/index.html"})j", "403 Forbidden"},
      {R"j({"url":7})j", "400 Bad Request"},
      {"not json", "400 Bad Request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto socket = connect();
    const std::string request = "POST /__shell/open HTTP/1.1\r\n" + host_line() +
                                "Cookie: wenlo_token=0a1b\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
    net::write(socket, net::buffer(request));
    const auto answer = until_closed(socket);
    EXPECT_TRUE(answer.starts_with(std::string("HTTP/1.1 ") + c.status)) << answer;
  }
  EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://example.test/a?b=1", "mailto:team@example.test"}));
}

}  // namespace
}  // namespace wenlo::webhost
