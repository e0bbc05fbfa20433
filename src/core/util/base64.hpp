// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding), and
// base64url without padding (the URL-safe alphabet with "-" and "_").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wenlo {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Strict: only the canonical form is accepted (padding present and exact,
// unused bits zero, no whitespace or other characters); anything else is none.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

std::string base64url_encode(std::span<const std::uint8_t> bytes);
// Strict as base64_decode, with no padding allowed.
std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text);

// The same standard Base64 in constant time (libsodium's), for the text of a
// secret key: the time taken tells nothing of the bytes. Several times slower,
// so ciphertexts and other public bytes use the two above.
std::string base64_encode_secret(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> base64_decode_secret(std::string_view text);

}  // namespace wenlo
