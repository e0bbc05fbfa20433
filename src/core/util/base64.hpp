// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding).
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

}  // namespace wenlo
