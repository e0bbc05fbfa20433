// Who the test host lets in, one refusal at a time.
#include "webhost/guard.hpp"

#include <gtest/gtest.h>

namespace wenlo::webhost {
namespace {

const Identity kHost{"0a1b2c3d4e5f", 41234};

struct Case {
  const char* name;
  // The braced rows fill this in order: target, host, cookie, origin, websocket, repeated. Flags
  // left off stay false, so a row that ends after origin is a plain request.
  RequestFacts request;
  Verdict verdict;
};

// Rows that pass one check but fail an earlier one pin the order inside judge(): a right launch
// token still gets WrongHost under another host name, and Malformed when a header is repeated. Of
// the two wrong launch tokens, one has the right length and a different last digit, so only the
// byte comparison refuses it; the other is the real token plus one character, which a prefix match
// would let in.
TEST(Guard, JudgesEveryRequest) {
  const Case cases[] = {
      {"page with the cookie", {"/index.html", "127.0.0.1:41234", "wenlo_token=0a1b2c3d4e5f", ""}, Verdict::Serve},
      {"cookie among others", {"/x", "127.0.0.1:41234", "a=1; wenlo_token=0a1b2c3d4e5f ; b=2", ""}, Verdict::Serve},
      {"same-origin post", {"/__shell/invoke/x", "127.0.0.1:41234", "wenlo_token=0a1b2c3d4e5f", "http://127.0.0.1:41234"}, Verdict::Serve},
      {"launch URL", {"/?token=0a1b2c3d4e5f", "127.0.0.1:41234", "", ""}, Verdict::Launch},
      {"launch URL with a wrong token", {"/?token=0a1b2c3d4e5e", "127.0.0.1:41234", "", ""}, Verdict::NoToken},
      {"launch URL with a longer token", {"/?token=0a1b2c3d4e5f0", "127.0.0.1:41234", "", ""}, Verdict::NoToken},
      {"token in another query", {"/index.html?token=0a1b2c3d4e5f", "127.0.0.1:41234", "", ""}, Verdict::NoToken},
      {"no cookie", {"/index.html", "127.0.0.1:41234", "", ""}, Verdict::NoToken},
      {"empty token cookie", {"/index.html", "127.0.0.1:41234", "wenlo_token=", ""}, Verdict::NoToken},
      {"cookie of another name", {"/index.html", "127.0.0.1:41234", "xwenlo_token=0a1b2c3d4e5f", ""}, Verdict::NoToken},
      {"localhost", {"/index.html", "localhost:41234", "wenlo_token=0a1b2c3d4e5f", ""}, Verdict::WrongHost},
      {"no port", {"/index.html", "127.0.0.1", "wenlo_token=0a1b2c3d4e5f", ""}, Verdict::WrongHost},
      {"no host", {"/index.html", "", "wenlo_token=0a1b2c3d4e5f", ""}, Verdict::WrongHost},
      {"rebound name on the launch URL", {"/?token=0a1b2c3d4e5f", "evil.example:41234", "", ""}, Verdict::WrongHost},
      {"post from another origin", {"/__shell/invoke/x", "127.0.0.1:41234", "wenlo_token=0a1b2c3d4e5f", "http://evil.example"}, Verdict::WrongOrigin},
      {"socket from its origin", {"/__shell/events", "127.0.0.1:41234", "wenlo_token=0a1b2c3d4e5f", "http://127.0.0.1:41234", true}, Verdict::Serve},
      {"socket without an origin", {"/__shell/events", "127.0.0.1:41234", "wenlo_token=0a1b2c3d4e5f", "", true}, Verdict::WrongOrigin},
      {"socket from https", {"/__shell/events", "127.0.0.1:41234", "wenlo_token=0a1b2c3d4e5f", "https://127.0.0.1:41234", true}, Verdict::WrongOrigin},
      {"socket without the token", {"/__shell/events", "127.0.0.1:41234", "", "http://127.0.0.1:41234", true}, Verdict::NoToken},
      {"socket on the launch URL", {"/?token=0a1b2c3d4e5f", "127.0.0.1:41234", "", "http://127.0.0.1:41234", true}, Verdict::NoToken},
      {"host or origin twice", {"/index.html", "127.0.0.1:41234", "wenlo_token=0a1b2c3d4e5f", "", false, true}, Verdict::Malformed},
      {"twice on the launch URL", {"/?token=0a1b2c3d4e5f", "127.0.0.1:41234", "", "", false, true}, Verdict::Malformed},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the name tells which row it was.
  for (const Case& c : cases) EXPECT_EQ(judge(c.request, kHost), c.verdict) << c.name;
}

TEST(Guard, TheLaunchCookieIsStrictAndHiddenFromScripts) {
  EXPECT_EQ(token_cookie(kHost), "wenlo_token=0a1b2c3d4e5f; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(kHost.launch_url(), "http://127.0.0.1:41234/?token=0a1b2c3d4e5f");
}

// Two empty strings are refused although they are equal: a missing cookie reads as empty, so
// otherwise an identity without a token would serve requests that carry none.
TEST(Guard, SecretsCompareWhole) {
  EXPECT_TRUE(same_secret("abc", "abc"));
  EXPECT_FALSE(same_secret("abd", "abc"));
  EXPECT_FALSE(same_secret("ab", "abc"));
  EXPECT_FALSE(same_secret("", ""));
}

}  // namespace
}  // namespace wenlo::webhost
