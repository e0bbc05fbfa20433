// HKDF-SHA-256 (RFC 5869) through OpenSSL's key derivation interface.
#pragma once

#include <cstdint>
#include <span>

namespace wenlo {

// Extract with the salt (empty: a salt of 32 zero bytes, which HMAC treats
// alike), expand with the info into all of `out`. False when OpenSSL
// refuses, as it does beyond 255 blocks (8,160 bytes) of output.
bool hkdf_sha256(std::span<std::uint8_t> out, std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                 std::span<const std::uint8_t> info);

}  // namespace wenlo
