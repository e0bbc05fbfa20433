// A service address taken apart for a connection: only https, or plain
// http to this machine itself (passwords and tokens never cross a network
// in the clear).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace wenlo::online {

struct Address {
  bool tls = true;
  std::string host;  // without brackets for an IPv6 literal
  std::string port;  // decimal
  std::string target;  // path and query, at least "/"

  // "https://host:port": the key connections are pooled under.
  std::string origin() const;
};

// True for localhost, 127.0.0.0/8 and ::1.
bool is_loopback_host(std::string_view host);

// The address, or the reason it cannot be used.
std::expected<Address, std::string> parse_address(std::string_view url);

// The sentence for an address that would send secrets in the clear.
inline constexpr std::string_view kHttpsOnly = "Use an https:// address.";

// None for a usable base address (https, or http to loopback); else kHttpsOnly.
bool allowed_service_address(std::string_view base_url);

}  // namespace wenlo::online
