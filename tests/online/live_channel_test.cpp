// The live channel against the service double over TLS: presence and change
// notices between two devices, following the session, the growing pause,
// the limits on attempts, idleness and message size, and the token kept out
// of every log line.
#include <dirent.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>

#include "live_fixture.hpp"

namespace wenlo::online::test {
namespace {

using json::Value;
using std::chrono::seconds;

class LiveChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto certificate = double_certificate(dir_);
    if (!certificate) GTEST_SKIP() << certificate.error();
    cert_ = certificate->cert;
    key_ = certificate->key;
    http_.extra_ca_file = cert_;
    http_.deadline = seconds(30);
    start_double();
  }

  void TearDown() override {
    devices_.clear();
    if (double_) double_->stop();
    for (const auto& line : log_.lines())
      for (const auto& token : tokens_) EXPECT_EQ(line.find(token), std::string::npos) << line;
  }

  void start_double(std::uint16_t port = 0) {
    service_double::DoubleOptions d;
    d.tls_cert = cert_;
    d.tls_key = key_;
    d.port = port;
    d.state_file = dir_.file("double.json");
    auto started = service_double::ServiceDouble::start(d);
    ASSERT_TRUE(started) << started.error();
    double_ = std::move(*started);
  }

  std::uint16_t double_port() { return static_cast<std::uint16_t>(std::stoi(double_->base_url().substr(18))); }

  void restart_double() {
    auto port = double_port();
    double_->stop();
    double_.reset();
    start_double(port);
  }

  LiveDevice& device(const std::string& name) {
    devices_.push_back(std::make_unique<LiveDevice>(dir_, name, http_));
    return *devices_.back();
  }

  static LiveOptions options() {
    LiveOptions o;
    o.attempt_limit = seconds(10);
    o.idle_limit = seconds(60);
    return o;
  }

  void sign_in(LiveDevice& d, bool register_account) {
    Value args = Value::object();
    args["args"] = Value{{"server", double_->base_url()},
                         {"email", "ada@example.test"},
                         {"password", "correct horse"},
                         {"register", register_account}};
    auto a = d.call("sign_in", json::write(args));
    ASSERT_TRUE(a.ok()) << a.text;
    tokens_.push_back(d.access_token());
  }

  HttpResult api(Method method, const std::string& path, const std::string& bearer, std::optional<Value> body = {}) {
    return fetch(http_, method, double_->base_url() + path,
                 body ? std::optional<std::string>(json::write(*body)) : std::nullopt, bearer);
  }

  void create_workspace(LiveDevice& d, const std::string& id) {
    auto r = api(Method::Post, "/api/workspaces", d.access_token(), Value{{"id", id}, {"name", id}});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->status, 201u) << r->body;
  }

  void live_control(const std::string& name, const Value& body = Value::object()) {
    auto r = api(Method::Post, "/_double/live/" + name, "", body);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->status, 200u) << r->body;
  }

  Value connections() {
    auto r = api(Method::Post, "/_double/live/connections", "");
    return r && r->status == 200 ? json::parse(r->body).value() : Value();
  }

  // A device signed in to a new account and linked to its workspace "ws-1".
  LiveDevice& linked(const std::string& name) {
    LiveDevice& d = device(name);
    sign_in(d, true);
    create_workspace(d, "ws-1");
    d.link("ws-1");
    return d;
  }

  // The same with its channel started and open.
  LiveDevice& linked_device(const std::string& name, LiveOptions o = options()) {
    LiveDevice& d = linked(name);
    d.start(std::move(o));
    EXPECT_TRUE(eventually([&] { return log_.count(live_text::kOpen) >= 1; }));
    return d;
  }

  std::size_t opens() { return log_.count(live_text::kOpen); }

  wenlo::test::TempDir dir_;
  std::string cert_, key_;
  HttpOptions http_;
  LiveLog log_;
  std::unique_ptr<service_double::ServiceDouble> double_;
  std::vector<std::unique_ptr<LiveDevice>> devices_;
  std::vector<std::string> tokens_;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::ranges::sort(v);
  return v;
}

TEST_F(LiveChannelTest, TwoDevicesSeeEachOtherAndEachOthersChanges) {
  LiveDevice& a = device("desk-a");
  LiveDevice& b = device("desk-b");
  sign_in(a, true);
  sign_in(b, false);
  create_workspace(a, "ws-1");
  a.link("ws-1");
  b.link("ws-1");
  a.start(options());
  b.start(options());
  const std::vector<std::string> both = {"desk-a", "desk-b"};
  ASSERT_TRUE(eventually([&] { return sorted(a.roster_devices()) == both && sorted(b.roster_devices()) == both; }));
  auto here = json::parse(a.call("who_is_here").text).value();
  ASSERT_EQ(here.size(), 2u);
  const std::string name = here[0]["displayName"];
  EXPECT_FALSE(name.empty());
  EXPECT_FALSE(a.events().empty());
  EXPECT_TRUE(a.live().connected);

  // A push by one device is a notice to the other only.
  auto pushed = api(Method::Post, "/api/workspaces/ws-1/ops", a.access_token(), Value{{"ops", Value::array({Value{{"id", "op-1"}}})}});
  ASSERT_TRUE(pushed && pushed->status == 200) << (pushed ? pushed->body : pushed.error());
  ASSERT_TRUE(eventually([&] { return b.syncs == 1; }));
  EXPECT_EQ(a.syncs, 0);

  // Signing out moves the channel away: its roster empties, the other device sees it leave.
  ASSERT_TRUE(b.call("sign_out").ok());
  ASSERT_TRUE(eventually([&] { return a.roster_devices() == std::vector<std::string>{"desk-a"}; }));
  EXPECT_EQ(log_.count(live_text::kMoving), 1u);
  EXPECT_TRUE(b.roster_devices().empty());
  EXPECT_EQ(json::parse(b.call("who_is_here").text).value(), Value::array());
  EXPECT_FALSE(b.live().connected);
  EXPECT_EQ(a.events().back(), R"([{"userId":")" + here[0]["userId"].get<std::string>() +
                                   R"(","displayName":")" + name + R"(","device":"desk-a"}])");
}

TEST_F(LiveChannelTest, WithoutASessionNothingIsTriedAndNobodyIsHere) {
  LiveDevice& d = device("desk");
  d.pauses.hold_from = 0;
  d.start(options());
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 1; }));
  EXPECT_EQ(d.pauses.seen()[0], milliseconds(2000));
  EXPECT_EQ(d.call("who_is_here").text, "[]");
  // Signed in but not linked: still no target, looked at again on the signal.
  sign_in(d, true);
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 2; }));
  EXPECT_EQ(d.pauses.seen()[1], milliseconds(2000));
  EXPECT_EQ(double_->requests("/ws"), 0u);
  EXPECT_EQ(log_.count(live_text::kCouldNotConnect), 0u);
}

TEST_F(LiveChannelTest, AnUnreachableServiceIsTriedAfterGrowingPausesAndFollowedWhenBack) {
  LiveDevice& d = linked("desk");
  auto port = double_port();
  double_->stop();
  double_.reset();
  d.pauses.hold_from = 7;
  // Linking left a wake-up behind: taken now, the pauses are the channel's own.
  d.engine().session_signal().take();
  d.start(options());
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 8; }));
  std::vector<milliseconds> expected = {seconds(2), seconds(4), seconds(8), seconds(16), seconds(32),
                                        seconds(60), seconds(60), seconds(60)};
  EXPECT_EQ(d.pauses.seen(), expected);
  // The signal cuts the wait short: the next attempt comes at once.
  d.engine().session_signal().raise();
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 9; }));

  // The service comes back: the channel opens on the next raise and presence arrives again.
  start_double(port);
  d.engine().session_signal().raise();
  ASSERT_TRUE(eventually([&] { return d.roster_devices() == std::vector<std::string>{"desk"}; }));
  EXPECT_EQ(opens(), 1u);
  const auto paused = d.pauses.count();
  // Closed by the service: a new connection at once, no pause.
  live_control("drop", Value{{"close", false}});
  ASSERT_TRUE(eventually([&] { return opens() == 2; }));
  EXPECT_EQ(log_.count(live_text::kClosed), 1u);
  EXPECT_EQ(d.pauses.count(), paused);
  // After a success the pause starts again at 2 s.
  restart_double();
  double_->stop();
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == paused + 1; }));
  EXPECT_EQ(d.pauses.seen().back(), seconds(2));
}

TEST_F(LiveChannelTest, ARenewedTokenKeepsTheConnectionAndAnotherWorkspaceMovesIt) {
  LiveDevice& d = linked_device("desk");
  create_workspace(d, "ws-2");
  auto login = api(Method::Post, "/api/auth/login", "", Value{{"email", "ada@example.test"}, {"password", "correct horse"}});
  ASSERT_TRUE(login && login->status == 200) << (login ? login->body : login.error());
  std::string renewed = json::parse(login->body).value()["accessToken"];
  tokens_.push_back(renewed);
  ASSERT_TRUE(store_session_token(d.engine(), TokenKind::Access, renewed));
  int reads = d.credentials->reads;
  d.engine().session_signal().raise();
  // The channel has looked at the target again.
  ASSERT_TRUE(eventually([&] { return d.credentials->reads > reads; }));

  d.link("ws-2");
  ASSERT_TRUE(eventually([&] { return opens() == 2; }));
  EXPECT_EQ(log_.count(live_text::kMoving), 1u);
  EXPECT_EQ(double_->requests("/ws"), 2u);
  EXPECT_NE(log_.lines().back().find("workspace=ws-2"), std::string::npos) << log_.lines().back();
}

TEST_F(LiveChannelTest, FramesAreHandledByTheirKind) {
  LiveDevice& d = linked_device("desk");
  d.pauses.hold_from = 0;
  live_control("send", Value{{"frame", "binary"}, {"data", R"({"type":"changes","count":1})"}});
  live_control("send", Value{{"frame", "text"}, {"data", R"({"type":"hello"})"}});
  live_control("send", Value{{"frame", "ping"}, {"data", "echo me"}});
  live_control("send", Value{{"frame", "text"}, {"data", R"({"type":"changes","count":3})"}});
  ASSERT_TRUE(eventually([&] { return d.syncs == 1; }));
  EXPECT_EQ(log_.count(kUnrecognisedLiveMessage), 1u);
  ASSERT_TRUE(eventually([&] {
    auto pongs = connections()["pongs"];
    return std::find(pongs.begin(), pongs.end(), Value("echo me")) != pongs.end();
  }));

  // Over the message limit: the connection ends, and the next one comes after the pause.
  live_control("send", Value{{"frame", "text"}, {"data", "x"}, {"repeat", 2 * 1024 * 1024}});
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 1; })) << testing::PrintToString(log_.lines());
  EXPECT_EQ(log_.count(live_text::kTooLarge), 1u);
  EXPECT_EQ(d.pauses.seen()[0], seconds(2));
  d.engine().session_signal().raise();
  ASSERT_TRUE(eventually([&] { return opens() == 2; }));

  // A close frame ends the connection; the next one opens at once.
  live_control("drop", Value{{"close", true}, {"code", 1011}});
  ASSERT_TRUE(eventually([&] { return opens() == 3; }));
  EXPECT_EQ(d.pauses.count(), 1u);
}

TEST_F(LiveChannelTest, AStalledServiceIsLeftWithinTheLimits) {
  LiveOptions o = options();
  o.attempt_limit = seconds(1);
  o.idle_limit = seconds(1);
  LiveDevice& d = linked_device("desk", o);
  d.pauses.hold_from = 0;
  // Stalled after the upgrade: silence past the idle limit ends the connection.
  live_control("stall", Value{{"when", "reading"}});
  ASSERT_TRUE(eventually([&] { return log_.count(live_text::kClosed) == 1 && opens() == 2; }));
  // Stalled during the upgrade: the attempt ends at its limit.
  live_control("stall", Value{{"when", "upgrade"}});
  live_control("drop", Value{{"close", false}});
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 1; }));
  auto lines = log_.lines();
  auto failed = std::ranges::find_if(lines, [](const std::string& l) { return l.find(live_text::kCouldNotConnect) != std::string::npos; });
  ASSERT_NE(failed, lines.end());
  EXPECT_NE(failed->find("upgrade: timed out"), std::string::npos) << *failed;
}

TEST_F(LiveChannelTest, SigningOutDuringAStalledAttemptIsFollowedAtOnce) {
  LiveDevice& d = device("desk");
  sign_in(d, true);
  create_workspace(d, "ws-1");
  live_control("stall", Value{{"when", "upgrade"}});
  d.pauses.hold_from = 0;
  LiveOptions o = options();
  o.attempt_limit = std::chrono::hours(1);
  d.link("ws-1");
  d.start(o);
  ASSERT_TRUE(eventually([&] { return double_->requests("/ws") == 1; }));
  ASSERT_TRUE(d.call("sign_out").ok());
  // Without a target the channel waits its 2 s; the stalled attempt was left.
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 1; }));
  EXPECT_EQ(d.pauses.seen()[0], seconds(2));
  EXPECT_EQ(log_.count(live_text::kCouldNotConnect), 0u);
}

// Addresses that would carry the token in the clear are no target.
TEST_F(LiveChannelTest, TheTokenNeverTravelsInTheClear) {
  for (std::string server : {"http://example.test", "example.test:8080", "ftp://example.test"}) {
    SCOPED_TRACE(server);
    LiveDevice& d = device("desk-" + std::to_string(devices_.size()));
    std::string token = "secret-token-" + std::to_string(devices_.size());
    tokens_.push_back(token);
    ASSERT_TRUE(write_setting(d.store(), setting::kSyncServerUrl, server));
    ASSERT_TRUE(store_session_token(d.engine(), TokenKind::Access, token));
    ASSERT_TRUE(write_setting(d.store(), setting::kSyncRemoteWorkspace, "ws-1"));
    d.pauses.hold_from = 1;
    // Storing the token left a wake-up behind: taken now, the pauses counted
    // below are exactly the channel's own.
    d.engine().session_signal().take();
    std::size_t said = log_.count(live_text::kNoTarget);
    d.start(options());
    ASSERT_TRUE(eventually([&] { return d.pauses.count() == 2; }));
    // One raise cuts the held pause short.
    d.engine().session_signal().raise();
    ASSERT_TRUE(eventually([&] { return d.pauses.count() == 3; }));
    for (auto p : d.pauses.seen()) EXPECT_EQ(p, seconds(2));
    EXPECT_EQ(log_.count(live_text::kNoTarget), said + 1);
  }
  EXPECT_EQ(log_.count(live_text::kCouldNotConnect), 0u);
}

TEST_F(LiveChannelTest, ACertificateForAnotherNameIsRefused) {
  LiveDevice& d = linked("desk");
  // The same service, now presenting a certificate for another host.
  ASSERT_TRUE(make_certificate(cert_, key_, "DNS:other.test"));
  restart_double();
  d.pauses.hold_from = 0;
  d.start(options());
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 1; }));
  auto lines = log_.lines();
  auto failed = std::ranges::find_if(lines, [](const std::string& l) { return l.find(live_text::kCouldNotConnect) != std::string::npos; });
  ASSERT_NE(failed, lines.end());
  EXPECT_NE(failed->find("tls handshake"), std::string::npos) << *failed;
  EXPECT_EQ(opens(), 0u);
}

TEST_F(LiveChannelTest, StartingTwiceStartsOneTask) {
  LiveDevice& d = device("desk");
  d.pauses.hold_from = 0;
  d.start(options());
  PauseRecorder second;
  auto host = std::make_shared<LiveHost>();
  host->engine = &d.engine();
  host->store = d.store();
  host->options.pause = second.pause();
  start_live_once(d.live_ptr(), host, d.host().runtime().io().get_executor());
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 1; }));
  d.engine().session_signal().raise();
  ASSERT_TRUE(eventually([&] { return d.pauses.count() == 2; }));
  EXPECT_EQ(second.count(), 0u);
  EXPECT_TRUE(d.live().started);
}

std::size_t open_descriptors() {
  std::size_t n = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++n;
    ::closedir(dir);
  }
  return n;
}

TEST_F(LiveChannelTest, ManyConnectionsLeaveNothingBehind) {
  linked_device("desk");
  std::size_t before = open_descriptors();
  for (std::size_t i = 2; i <= 201; ++i) {
    live_control("drop", Value{{"close", i % 2 == 0}});
    ASSERT_TRUE(eventually([&] { return opens() == i && connections()["count"] == 1; })) << i;
  }
  // The double closes its side of the last dropped connection in its own time.
  EXPECT_TRUE(eventually([&] { return open_descriptors() == before; })) << open_descriptors() << " vs " << before;
}

}  // namespace
}  // namespace wenlo::online::test

namespace wenlo::online::test {
namespace {

// One text message each, from a roster of one: what it asks for and leaves.
TEST(LiveMessageTest, EachMessageDoesWhatItsKindSays) {
  struct Case {
    std::string_view text;
    int syncs;
    std::optional<std::size_t> event_members;  // none: no event
    std::size_t roster;
    bool logged;
  };
  const Case cases[] = {
      {R"({"type":"changes","count":3})", 1, std::nullopt, 1, false},
      {R"({"type":"presence","members":[]})", 0, 0, 0, false},
      {R"({"type":"presence","members":[{"userId":"u1","displayName":"Ada","device":"d1"},{"userId":"u2","displayName":"Bo","device":"d2"}]})",
       0, 2, 2, false},
      {R"({"type":"hello"})", 0, std::nullopt, 1, true},
      {R"({"type":"presence"})", 0, std::nullopt, 1, true},
      {"not json", 0, std::nullopt, 1, true},
  };
  SessionSignal signal(boost::asio::system_executor{});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LiveLog log;
    LiveChannel live(signal);
    set_presence(live, {Presence{"u0", "Zed", "d0"}});
    LiveHost host;
    int syncs = 0;
    std::optional<std::size_t> event;
    host.request_sync = [&] { ++syncs; };
    host.emit_presence = [&](const std::vector<Presence>& m) { event = m.size(); };
    handle_live_text(live, host, c.text);
    EXPECT_EQ(syncs, c.syncs);
    EXPECT_EQ(event, c.event_members);
    EXPECT_EQ(presence_snapshot(live).size(), c.roster);
    EXPECT_EQ(log.count(kUnrecognisedLiveMessage), c.logged ? 1u : 0u);
  }
}

}  // namespace
}  // namespace wenlo::online::test
