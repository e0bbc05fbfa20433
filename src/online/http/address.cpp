/*
 * Takes a URL apart into what a connection needs and refuses addresses that may not be used.
 * parse_address checks the scheme, host, userinfo and path, fills in a default port and target,
 * and at the end lets plain http through only when is_loopback_host agrees. origin() joins the
 * parts back into a pool key, and allowed_service_address runs the same parse just for its
 * verdict.
 */
#include "online/http/address.hpp"

#include <boost/url/parse.hpp>

namespace wenlo::online {

std::string Address::origin() const {
  std::string o = tls ? "https://" : "http://";
  o += host.find(':') != std::string::npos ? "[" + host + "]" : host;
  o += ':';
  o += port;
  return o;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  // 127.0.0.0/8 written as a dotted quad of decimal numbers.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  std::size_t i = 0;
  // The bound includes size() so that a trailing dot yields one more, empty part: in "127.0.0.1."
  // i reaches 10, the size, and the host is refused.
  while (i <= host.size()) {
    std::size_t end = host.find('.', i);
    if (end == std::string_view::npos) end = host.size();
    std::string_view part = host.substr(i, end - i);
    // Three digits at most keep value within 999, so it cannot overflow before the range check.
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    ++parts;
    i = end + 1;
  }
  return parts == 4;
}

std::expected<Address, std::string> parse_address(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return std::unexpected("not an address: " + parsed.error().message());
  const auto& u = *parsed;
  Address a;
  if (u.scheme() == "https") {
    a.tls = true;
  } else if (u.scheme() == "http") {
    a.tls = false;
  } else {
    return std::unexpected(std::string("unsupported scheme"));
  }
  if (!u.has_authority() || u.host().empty()) return std::unexpected(std::string("no host in the address"));
  if (u.has_userinfo()) return std::unexpected(std::string("credentials in the address"));
  // Boost.URL 1.81 reads "http://127.0.0.1.evil.com/" as the host 127.0.0.1
  // followed by the path ".evil.com/"; a path after an authority starts with "/".
  if (!u.encoded_path().empty() && !u.encoded_path().starts_with('/'))
    return std::unexpected(std::string("not an address: the host does not end where it should"));
  a.host = u.host_type() == boost::urls::host_type::ipv6 ? std::string(u.encoded_host_address())
                                                          : std::string(u.host());
  if (a.host.starts_with('[')) a.host = a.host.substr(1, a.host.size() - 2);
  a.port = u.has_port() ? std::string(u.port()) : (a.tls ? "443" : "80");
  a.target = u.encoded_path().empty() ? "/" : std::string(u.encoded_path());
  if (u.has_query()) a.target += "?" + std::string(u.encoded_query());
  if (!a.tls && !is_loopback_host(a.host)) return std::unexpected(std::string("plain http is only for this machine"));
  return a;
}

bool allowed_service_address(std::string_view base_url) {
  std::string probe(base_url);
  probe += "/";
  return parse_address(probe).has_value();
}

}  // namespace wenlo::online
