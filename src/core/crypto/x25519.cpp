/*
 * Computes shared secrets and public keys with libsodium's Curve25519 functions. Both operations
 * call ensure_sodium and clamp a copy of the scalar first, so callers can pass raw random bytes
 * and keep them unchanged.
 */
#include "core/crypto/x25519.hpp"

#include <sodium/crypto_scalarmult_curve25519.h>

#include "core/util/sodium.hpp"

namespace wenlo {

SecretKey clamp_scalar(const SecretKey& scalar) {
  SecretKey out(scalar.bytes());
  auto b = out.bytes();
  // A last byte of 0xFF ends up as 0x7F, and 0x00 as 0x40.
  b[0] &= 248;
  b[31] &= 127;
  b[31] |= 64;
  return out;
}

std::optional<SecretKey> x25519(const SecretKey& scalar, std::span<const std::uint8_t, 32> point) {
  ensure_sodium();
  const SecretKey clamped = clamp_scalar(scalar);
  SecretKey out;
  // libsodium refuses the points of low order and an all-zero result.
  if (crypto_scalarmult_curve25519(out.bytes().data(), clamped.bytes().data(), point.data()) != 0) return std::nullopt;
  return out;
}

PublicKey x25519_public(const SecretKey& scalar) {
  ensure_sodium();
  const SecretKey clamped = clamp_scalar(scalar);
  PublicKey out{};
  crypto_scalarmult_curve25519_base(out.data(), clamped.bytes().data());
  return out;
}

}  // namespace wenlo
