// The texts built from addresses, and which addresses may carry secrets.
#include <gtest/gtest.h>

#include <cstdlib>

#include "online/client/addresses.hpp"
#include "online/http/address.hpp"

namespace wenlo::online {
namespace {

// Checks the text rules for addresses: the live address built from a server address, the token
// taken out of one, the device name, and which addresses may carry secrets. Each test runs a list
// of cases through one function. In live_url, https becomes wss while http or no scheme becomes
// ws, outer blanks and ending slashes go, and parameters are escaped byte by byte, so the two
// bytes C3 A9 give %C3%A9.
TEST(LiveUrl, SchemeHostAndEscapes) {
  struct Case {
    const char* server;
    const char* expected;
  };
  const Case cases[] = {
      {"https://sync.example.com/", "wss://sync.example.com/ws?workspace=w%201&token=t%26%3D%2B%2F&device=d%C3%A9"},
      {"  http://127.0.0.1:8080//", "ws://127.0.0.1:8080/ws?workspace=w%201&token=t%26%3D%2B%2F&device=d%C3%A9"},
      {"sync.example.com/base", "ws://sync.example.com/base/ws?workspace=w%201&token=t%26%3D%2B%2F&device=d%C3%A9"},
  };
  for (const Case& c : cases) EXPECT_EQ(live_url(c.server, "w 1", "t&=+/", "d\xC3\xA9"), c.expected) << c.server;
}

TEST(UrlWithoutToken, DropsOnlyTheTokenParameters) {
  EXPECT_EQ(url_without_token("wss://h/ws?workspace=w&token=secret&device=d"), "wss://h/ws?workspace=w&device=d");
  // The question mark stays even when no parameter is left.
  EXPECT_EQ(url_without_token("wss://h/ws?token=a&token=b"), "wss://h/ws?");
  EXPECT_EQ(url_without_token("https://h/path"), "https://h/path");
  // The whole name must match, so mytoken stays.
  EXPECT_EQ(url_without_token("wss://h/ws?mytoken=x"), "wss://h/ws?mytoken=x");
}

TEST(DeviceName, HostnameThenComputername) {
  struct Case {
    const char* hostname;  // nullptr: unset
    const char* computername;
    const char* expected;
  };
  const Case cases[] = {
      {"desk", "other", "desk (Linux)"},
      {nullptr, "box", "box (Linux)"},
      {"", "box", "Linux"},
  };
  for (const Case& c : cases) {
    // The environment belongs to the whole process, so each case sets or unsets both names and the
    // test clears them at the end.
    c.hostname ? setenv("HOSTNAME", c.hostname, 1) : unsetenv("HOSTNAME");
    c.computername ? setenv("COMPUTERNAME", c.computername, 1) : unsetenv("COMPUTERNAME");
    EXPECT_EQ(device_name(), c.expected) << (c.hostname ? c.hostname : "unset");
  }
  unsetenv("HOSTNAME");
  unsetenv("COMPUTERNAME");
  EXPECT_TRUE(device_name().ends_with(" (Linux)"));
}

TEST(ServiceAddress, SecretsTravelOnlyOverTlsOrToThisMachine) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://sync.example.com", true}, {"http://sync.example.com", false}, {"http://127.0.0.1:9000", true},
      {"http://127.9.8.7", true},         {"http://localhost:1", true},       {"http://[::1]:80", true},
      {"http://128.0.0.1", false},        {"http://127.0.0.1.evil.com", false}, {"ftp://127.0.0.1", false},
      {"https://user:pw@host", false},    {"sync.example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed_service_address(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace wenlo::online
