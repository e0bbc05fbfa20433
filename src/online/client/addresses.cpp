/*
 * Builds addresses and a device name as plain text, without network use or shared state. live_url
 * escapes its three parameter values, so an "&" inside one cannot split the query, and
 * url_without_token can cut such an address apart at "&".
 */
#include "online/client/addresses.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>

#include "core/util/unicode.hpp"

namespace wenlo::online {

std::string escape_query_value(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, because a negative char would index outside kHex below.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first, then the low four: a space, 0x20, becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string live_url(std::string_view server, std::string_view workspace, std::string_view token,
                     std::string_view device) {
  // Blanks and trailing slashes go first; otherwise "host/" would give "host//ws".
  std::string_view s = trim_white_space(server);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  std::string url;
  if (s.starts_with("https://")) {
    url = "wss://";
    s.remove_prefix(8);
  } else {
    url = "ws://";
    if (s.starts_with("http://")) s.remove_prefix(7);
  }
  url += s;
  url += "/ws?workspace=" + escape_query_value(workspace);
  url += "&token=" + escape_query_value(token);
  url += "&device=" + escape_query_value(device);
  return url;
}

std::string url_without_token(std::string_view url) {
  std::size_t q = url.find('?');
  if (q == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, q + 1));
  std::string_view rest = url.substr(q + 1);
  // Tracks pieces written, not pieces read, so a token in front leaves no stray "&":
  // "a?token=t&x=1" becomes "a?x=1".
  bool first = true;
  for (;;) {
    std::size_t amp = rest.find('&');
    std::string_view piece = rest.substr(0, amp);
    if (!piece.starts_with("token=")) {
      if (!first) out += '&';
      out += piece;
      first = false;
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return out;
}

std::string device_name() {
  std::string name;
  if (const char* h = std::getenv("HOSTNAME")) {
    name = h;
  } else if (const char* c = std::getenv("COMPUTERNAME")) {
    name = c;
  } else {
    // Zeroed, and one byte is held back from gethostname, so even a name cut short ends in a null.
    std::array<char, 256> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) == 0) name = buffer.data();
  }
  return name.empty() ? "Linux" : name + " (Linux)";
}

}  // namespace wenlo::online
