// The HTTPS client's own promises: one TLS handshake for many requests on a
// kept-alive connection, and no answer from a peer whose certificate does
// not check out.
#include "online/online_fixture.hpp"

namespace wenlo::online::test {
namespace {

class HttpClientTest : public OnlineFixture {};

TEST_F(HttpClientTest, ManyRequestsShareOneHandshake) {
  signed_in();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(call("account_sessions").ok());
  EXPECT_EQ(engine_->client().tls_handshakes(), 1u);
  EXPECT_EQ(double_->tls_handshakes(), 1u);
}

TEST_F(HttpClientTest, PeersWhoseCertificateDoesNotCheckOutGetNothing) {
#ifdef WENLO_TEST_BUILD
  struct Case {
    const char* what;
    const char* san;
    bool trusted;  // the certificate itself given as a further root
    bool expired = false;
  };
  const Case cases[] = {
      {"another name", "DNS:other.example", true},
      {"self-signed, not trusted", "IP:127.0.0.1", false},
      {"expired yesterday", "IP:127.0.0.1", true, true},
  };
  for (const Case& c : cases) {
    std::string cert = dir_.file(std::string("peer-") + (c.trusted ? "t" : "u") + (c.expired ? "x" : "") + ".pem");
    std::string key = cert + ".key";
    ASSERT_TRUE(c.expired ? make_expired_certificate(cert, key) : make_certificate(cert, key, c.san)) << c.what;
    service_double::DoubleOptions d;
    d.tls_cert = cert;
    d.tls_key = key;
    auto peer = service_double::ServiceDouble::start(d);
    ASSERT_TRUE(peer) << peer.error();
    HttpOptions options = http_;
    options.extra_ca_file = c.trusted ? cert : "";
    auto answer = fetch(options, Method::Post, (*peer)->base_url() + "/api/auth/login", "{}");
    EXPECT_FALSE(answer) << c.what;
    EXPECT_EQ((*peer)->requests("/api/auth/login"), 0u) << c.what;
  }
  // The same request to the trusted double is answered.
  auto answer = fetch(http_, Method::Post, double_->base_url() + "/api/auth/login", "{}");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 401u);
#endif
}

TEST_F(HttpClientTest, RedirectsAreNotFollowedAndLargeAnswersRefused) {
  control("fail", {{"path", "/api/auth/sessions"}, {"status", 302}, {"body", ""}});
  signed_in();
  EXPECT_EQ(call("account_sessions").text, error_json("internal", kInternalText));
  http_.body_limit = 2048;
  start_host();
  control("fail", {{"path", "/api/auth/sessions"}, {"status", 200}, {"body", std::string(4096, 'x')}});
  EXPECT_EQ(call("account_sessions").text, error_json("offline", kOfflineText));
}

}  // namespace
}  // namespace wenlo::online::test
