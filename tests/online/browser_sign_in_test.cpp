// Signing in through the browser against the double: the proof key, the
// loopback return and every refusal on the way.
#include <boost/asio/write.hpp>
#include <thread>

#include "online/client/browser_sign_in.hpp"
#include "online/online_fixture.hpp"

namespace wenlo::online::test {
namespace {

using commands::Answer;

// RFC 7636, Appendix B.
TEST(ProofKey, MatchesTheRfcExampleAndIsFreshEachTime) {
  EXPECT_EQ(proof_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  ProofKey a = make_proof_key();
  ProofKey b = make_proof_key();
  EXPECT_EQ(a.verifier.size(), 64u);
  // The challenge is a SHA-256 digest: 32 bytes are 256 bits, which at 6 bits a character take 43
  // characters without padding.
  EXPECT_EQ(a.challenge.size(), 43u);
  EXPECT_NE(a.verifier, b.verifier);
  EXPECT_EQ(a.challenge, proof_challenge(a.verifier));
}

// A browser that first asks the loopback for `detours` (raw request lines),
// then follows the service's begin page back, optionally rewriting the return.
class TestBrowser : public commands::RecordingOpener {
 public:
  TestBrowser(HttpOptions http, std::vector<std::string> detours, std::function<std::string(std::string)> rewrite)
      : http_(std::move(http)), detours_(std::move(detours)), rewrite_(std::move(rewrite)) {}
  // The threads use this object's members, so they are joined before those go. mutex_ is not held
  // here, since a thread may still need it to note its result.
  ~TestBrowser() override {
    for (auto& t : threads_) t.join();
  }
  // Returns at once and follows the page on a thread of its own: the browser has to come back to
  // the loopback of the sign-in that is calling, which a fetch made here would hold up.
  std::expected<void, std::string> open_url(const std::string& url) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    threads_.emplace_back([this, url] {
      auto begin = fetch(http_, Method::Get, url);
      if (!begin || begin->location.empty()) return;
      std::string back = rewrite_ ? rewrite_(begin->location) : begin->location;
      std::string origin = back.substr(0, back.find('/', 7));
      // Detours go out before the real return, which ends the wait. mutex_ must be free here
      // because raw() takes it.
      for (const std::string& line : detours_) raw(origin, line);
      auto done = fetch(http_, Method::Get, back);
      std::lock_guard lock(mutex_);
      finals_.push_back(done ? done->status : 0);
    });
    return {};
  }
  // Sends one raw request to the loopback and notes the status it got (0: none).
  void raw(const std::string& origin, const std::string& request) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket s(io);
    auto port = static_cast<unsigned short>(std::stoi(origin.substr(origin.rfind(':') + 1)));
    boost::system::error_code ec;
    s.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    // A failed connection notes nothing, so counting the answers shows whether each detour got
    // through.
    if (ec) return;
    boost::asio::write(s, boost::asio::buffer(request), ec);
    std::array<char, 256> buf{};
    std::size_t n = s.read_some(boost::asio::buffer(buf), ec);
    std::lock_guard lock(mutex_);
    // Keeps the text that came back, headers included, so that it can be compared with kRefusal,
    // whose 66 bytes fit the buffer.
    detour_answers_.emplace_back(buf.data(), n);
  }
  // Read these after the sign-in has answered. The detour answers are complete by then, as the
  // detours precede the return; finals_ may still be filling.
  std::vector<std::string> opened_, detour_answers_;
  std::vector<unsigned> finals_;

 private:
  HttpOptions http_;
  std::vector<std::string> detours_;
  std::function<std::string(std::string)> rewrite_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
};

class BrowserSignIn : public OnlineFixture {
 protected:
  // The opener is put in place before start_host, so that the host starts with it. opener_ owns
  // the browser; browser_ only points at it and is valid until opener_ is replaced. The default
  // address makes the double the service to sign in with.
  void use_browser(std::vector<std::string> detours = {}, std::function<std::string(std::string)> rewrite = {}) {
    browser_ = new TestBrowser(http_, std::move(detours), std::move(rewrite));
    opener_.reset(browser_);
    start_host();
    ASSERT_TRUE(write_setting(*store_, "sync_default_server_url", double_->base_url()));
  }
  TestBrowser* browser_ = nullptr;
};

constexpr std::string_view kRefusal = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

TEST_F(BrowserSignIn, DetoursAreRefusedAndTheRightReturnSignsIn) {
  // Another path, another flow, a POST and HTTP/1.0: each gets a 400 and the wait goes on.
  use_browser({"GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n",
               "GET /dovetrim/callback?dovetrim_flow=other&dovetrim_code=c HTTP/1.1\r\n\r\n",
               "POST /dovetrim/callback HTTP/1.1\r\n\r\n", "GET /dovetrim/callback HTTP/1.0\r\n\r\n"});
  // A typed address is there beforehand; the sign-in goes to the default service and stores that
  // one instead.
  ASSERT_TRUE(write_setting(*store_, "sync_server_url", "https://typed.example"));
  Answer a = call("sign_in_dovetrim", R"({"link":false})");
  ASSERT_TRUE(a.ok()) << a.text;
  EXPECT_EQ(json::parse(a.text).value()["email"], "browser@dovetrim.test");
  EXPECT_EQ(setting("sync_server_url"), double_->base_url());
  ASSERT_EQ(browser_->opened_.size(), 1u);
  EXPECT_TRUE(browser_->opened_[0].starts_with(double_->base_url() + "/auth/dovetrim/begin?flow="));
  ASSERT_EQ(browser_->detour_answers_.size(), 4u);
  for (const auto& answer : browser_->detour_answers_) EXPECT_EQ(answer, kRefusal);
}

TEST_F(BrowserSignIn, AReturnWithoutACodeEndsTheSignIn) {
  // Cuts the return where the code begins. Unlike the detours, it is accepted as this sign-in's
  // return, so the command ends with an error rather than waiting on.
  use_browser({}, [](std::string back) { return back.substr(0, back.find("&dovetrim_code")); });
  Answer a = call("sign_in_dovetrim", R"({"link":false})");
  EXPECT_EQ(a.text, error_json("invalid", "Missing sign-in code."));
  EXPECT_EQ(setting("sync_server_url"), std::nullopt);
}

TEST_F(BrowserSignIn, TwoAtOnceEachFinish) {
  use_browser();
  std::optional<Answer> first;
  // first is written on the other thread and read only after join. Both calls share one
  // TestBrowser, so open_url can run twice at the same moment.
  std::thread other([&] { first = host_->call("sign_in_dovetrim", R"({"link":false})"); });
  Answer second = call("sign_in_dovetrim", R"({"link":false})");
  other.join();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->ok()) << first->text;
  EXPECT_TRUE(second.ok()) << second.text;
}

TEST_F(BrowserSignIn, RefusalsOfTheStartAndTheFinish) {
  struct Case {
    const char* path;
    unsigned status;
    std::string body;
    const char* sentence;
  };
  const std::string base = double_->base_url();
  // The service's own sentence is passed on only if message is a string and not too long: the
  // number 7 and a text of 512 characters both give the general one. A begin address on another
  // host is refused.
  const Case cases[] = {
      {"/api/auth/dovetrim/start", 503, "{}", "Could not start Dovetrim sign-in."},
      {"/api/auth/dovetrim/start", 200, "not json", "Invalid sign-in response."},
      {"/api/auth/dovetrim/start", 200, R"({"flow":1,"url":"x"})", "Invalid sign-in response."},
      {"/api/auth/dovetrim/start", 200, R"({"flow":"f","url":"https://elsewhere.example/auth/dovetrim/begin?flow=f"})",
       "Invalid sign-in address."},
      {"/api/auth/dovetrim/finish", 400, R"({"message":"That code was used."})", "That code was used."},
      {"/api/auth/dovetrim/finish", 400, "{}", "Sign-in expired or was refused. Try again."},
      {"/api/auth/dovetrim/finish", 400, R"({"message":7})", "Sign-in expired or was refused. Try again."},
      {"/api/auth/dovetrim/finish", 400, json::write(json::Value{{"message", std::string(512, 'x')}}),
       "Sign-in expired or was refused. Try again."},
      {"/api/auth/dovetrim/finish", 200, R"({"accessToken":"a"})", "Invalid sign-in response."},
  };
  use_browser();
  for (const Case& c : cases) {
    control("fail", {{"path", c.path}, {"status", c.status}, {"body", c.body}});
    Answer a = call("sign_in_dovetrim", R"({"link":false})");
    EXPECT_EQ(a.text, error_json("invalid", c.sentence)) << c.path << " " << c.body;
  }
  // None of the failed attempts stored a server address.
  EXPECT_EQ(setting("sync_server_url"), std::nullopt);
}

TEST_F(BrowserSignIn, LinkNeedsASessionOnTheDefaultService) {
  use_browser();
  EXPECT_EQ(call("sign_in_dovetrim", R"({"link":true})").text, error_json("signed-out", "Sign in to sync."));
  signed_in();
  // Has to follow signed_in(), which stores the double's address. The session now belongs to a
  // service other than the default, and the refusal names the default's host.
  ASSERT_TRUE(write_setting(*store_, "sync_server_url", "https://self-hosted.example"));
  EXPECT_EQ(call("sign_in_dovetrim", R"({"link":true})").text,
            error_json("invalid", "Connect Dovetrim from your account on 127.0.0.1."));
  // Both refusals came before a page was opened.
  EXPECT_TRUE(browser_->opened_.empty());
  // The ending slash does not make it another service.
  ASSERT_TRUE(write_setting(*store_, "sync_server_url", double_->base_url() + "/"));
  Answer linked = call("sign_in_dovetrim", R"({"link":true})");
  ASSERT_TRUE(linked.ok()) << linked.text;
  // Linking keeps the signed-in account, so the answer does not carry the browser account's e-mail
  // address.
  EXPECT_EQ(json::parse(linked.text).value()["email"], "ada@example.test");
}

TEST_F(BrowserSignIn, NoBrowserReturnTimesOut) {
  // Nothing follows the page: the wait ends at its limit.
  opener_ = std::make_unique<commands::RecordingOpener>();
  start_host();
  ASSERT_TRUE(write_setting(*store_, "sync_default_server_url", double_->base_url()));
  // The engine runs on the host's executors, so the host is started first. The host gets a plain
  // pointer to the new engine, and set_online must follow before the next call.
  engine_.reset();  // rebuilt with a short wait
  EngineOptions options;
  options.http = http_;
  options.browser_wait = std::chrono::milliseconds(200);
  engine_ = std::make_unique<SyncEngine>(host_->runtime().io().get_executor(),
                                         host_->runtime().blocking_pool().get_executor(), *credentials_, options);
  host_->set_online(engine_.get());
  EXPECT_EQ(call("sign_in_dovetrim", R"({"link":false})").text,
            error_json("invalid", "Sign-in timed out. Start again in the app."));
}

}  // namespace
}  // namespace wenlo::online::test
