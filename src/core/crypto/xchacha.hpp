// XChaCha20-Poly1305 (the IETF construction with a 24-byte nonce) through
// libsodium: the ciphertext carries its 16-byte tag at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wenlo {

inline constexpr std::size_t kXChaChaNonceSize = 24;
inline constexpr std::size_t kXChaChaTagSize = 16;

using XChaChaKey = std::span<const std::uint8_t, 32>;
using XChaChaNonce = std::span<const std::uint8_t, kXChaChaNonceSize>;

// None only for a plaintext beyond the cipher's limit.
std::optional<std::vector<std::uint8_t>> xchacha_seal(XChaChaKey key, XChaChaNonce nonce,
                                                      std::span<const std::uint8_t> plaintext,
                                                      std::span<const std::uint8_t> associated);

// The same where the plaintext lies: `buffer` holds it followed by
// kXChaChaTagSize bytes of room for the tag, and ends up holding the
// ciphertext and tag. False beyond the cipher's limit.
bool xchacha_seal_in_place(XChaChaKey key, XChaChaNonce nonce, std::span<std::uint8_t> buffer,
                           std::span<const std::uint8_t> associated);

// None when the tag does not authenticate the ciphertext and associated data.
std::optional<std::vector<std::uint8_t>> xchacha_open(XChaChaKey key, XChaChaNonce nonce,
                                                      std::span<const std::uint8_t> ciphertext,
                                                      std::span<const std::uint8_t> associated);

}  // namespace wenlo
