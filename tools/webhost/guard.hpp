// Who may talk to the test host: only a page it served to the launch URL's
// holder. Every request needs the per-launch token (a cookie set by the
// launch URL), the Host header must name the host's own address, and a
// WebSocket's Origin must be the host's own origin. Pure, so that each
// refusal is tested on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wenlo::webhost {

inline constexpr std::string_view kTokenCookie = "wenlo_token";

struct Identity {
  std::string token;  // hex
  std::uint16_t port = 0;

  std::string host() const { return "127.0.0.1:" + std::to_string(port); }
  std::string origin() const { return "http://" + host(); }
  std::string launch_url() const { return origin() + "/?token=" + token; }
};

struct RequestFacts {
  std::string_view target;  // path and query
  std::string_view host;    // the Host header
  std::string_view cookie;  // the Cookie header
  std::string_view origin;  // the Origin header, empty when absent
  bool websocket = false;
  bool repeated = false;  // Host or Origin given more than once: which one counts is anyone's guess
};

enum class Verdict : std::uint8_t {
  Serve,       // token, host and origin are right
  Launch,      // the launch URL: set the cookie and redirect to the main page
  WrongHost,   // 403
  NoToken,     // 403
  WrongOrigin,  // 403
  Malformed     // 400
};

Verdict judge(const RequestFacts& request, const Identity& identity);

// The value of one cookie in a Cookie header; empty when absent.
std::string_view cookie_value(std::string_view header, std::string_view name);

// Compares secrets in time that does not depend on where they differ.
bool same_secret(std::string_view a, std::string_view b);

// The cookie the launch URL sets: HttpOnly, SameSite=Strict, whole site.
std::string token_cookie(const Identity& identity);

}  // namespace wenlo::webhost
