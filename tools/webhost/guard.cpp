/*
 * Reduces a request's facts to one Verdict without keeping any state. judge() tests for repeated
 * headers, then host, then origin, and only then looks for the token, first in the cookie and then
 * in the launch URL. Both token paths end in same_secret(), so an empty token matches nothing.
 */
#include "webhost/guard.hpp"

namespace wenlo::webhost {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Everything after the prefix counts as the token, so a further parameter such as &x=1 makes the
// lengths differ and the match fail.
bool is_launch_target(std::string_view target, const Identity& identity) {
  constexpr std::string_view kPrefix = "/?token=";
  return target.starts_with(kPrefix) && same_secret(target.substr(kPrefix.size()), identity.token);
}

}  // namespace

// The first pair with the name wins. The result is a view into header, valid only as long as that
// text.
std::string_view cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    auto end = header.find(';');
    std::string_view pair = trim(header.substr(0, end));
    auto eq = pair.find('=');
    if (eq != std::string_view::npos && trim(pair.substr(0, eq)) == name) return trim(pair.substr(eq + 1));
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return {};
}

bool same_secret(std::string_view given, std::string_view secret) {
  // The token's length is no secret; its bytes are.
  if (secret.empty() || given.size() != secret.size()) return false;
  unsigned char diff = 0;
  // No byte ends the loop early: "abd" against "abc" leaves 'd' ^ 'c' = 7 in diff, which is not 0.
  for (std::size_t i = 0; i < secret.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return diff == 0;
}

Verdict judge(const RequestFacts& request, const Identity& identity) {
  if (request.repeated) return Verdict::Malformed;
  // Another name for this address (a rebound DNS name) is another site.
  if (request.host != identity.host()) return Verdict::WrongHost;
  bool has_origin = !request.origin.empty();
  // A plain request may leave Origin out; a socket may not, since an empty origin never equals the
  // host's.
  if ((request.websocket || has_origin) && request.origin != identity.origin()) return Verdict::WrongOrigin;
  if (same_secret(cookie_value(request.cookie, kTokenCookie), identity.token)) return Verdict::Serve;
  if (!request.websocket && is_launch_target(request.target, identity)) return Verdict::Launch;
  return Verdict::NoToken;
}

std::string token_cookie(const Identity& identity) {
  return std::string(kTokenCookie) + "=" + identity.token + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace wenlo::webhost
