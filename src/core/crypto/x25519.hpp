// X25519 (RFC 7748) over libsodium.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/crypto/secret_key.hpp"

namespace wenlo {

using PublicKey = std::array<std::uint8_t, 32>;

// The scalar as X25519 uses it: the lowest three bits of the first byte
// cleared, the highest bit of the last byte cleared and the one below it set.
SecretKey clamp_scalar(const SecretKey& scalar);

// The scalar (clamped here) times the point (its top bit ignored). None when
// the point has a low order: the result would be all zeros, a secret anyone
// can compute.
std::optional<SecretKey> x25519(const SecretKey& scalar, std::span<const std::uint8_t, 32> point);

// The public key of a private one: the scalar times the base point 9.
PublicKey x25519_public(const SecretKey& scalar);

}  // namespace wenlo
