// Hex and Base64 for the tests' vectors and keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/crypto/secret_key.hpp"
#include "core/util/base64.hpp"

namespace wenlo::crypto_test {

inline std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

inline SecretKey key_of(std::string_view hex_text) {
  const auto bytes = hex(hex_text);
  return SecretKey(std::span<const std::uint8_t, 32>(bytes.data(), 32));
}

// A key whose every byte is `fill`.
inline SecretKey filled_key(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes;
  bytes.fill(fill);
  return SecretKey(bytes);
}

// A failure's sentence, or "(none)" when the call succeeded.
inline std::string message_of(const auto& result) {
  return result ? std::string("(none)") : result.error().message();
}

}  // namespace wenlo::crypto_test
