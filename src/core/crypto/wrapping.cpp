/*
 * Passes a workspace key between two devices by encrypting it under a key that each can compute
 * for itself. Wrapping derives that key from the sender's private key and the recipient's public
 * one, and stores the sender's public key beside the result; unwrapping derives the same key from
 * the opposite halves. Both directions go through derive_wrapping_key, and key text is decoded and
 * length-checked by key_bytes before it is used.
 */
#include "core/crypto/wrapping.hpp"

#include <algorithm>
#include <array>

#include "core/base/try.hpp"
#include "core/crypto/bytes.hpp"
#include "core/crypto/crypto_errors.hpp"
#include "core/crypto/hkdf.hpp"
#include "core/crypto/sealing.hpp"
#include "core/crypto/x25519.hpp"
#include "core/util/base64.hpp"
#include "core/util/random.hpp"

namespace wenlo {
namespace {

// 32 bytes of decoded key text: "Could not read that." when it was not
// Base64, "That device key isn't valid." for any other length.
Result<std::array<std::uint8_t, 32>> key_bytes(std::optional<std::vector<std::uint8_t>> decoded) {
  if (!decoded) return fail(invalid_error(crypto_error::kCouldNotRead));
  std::array<std::uint8_t, 32> out{};
  const bool valid = decoded->size() == out.size();
  if (valid) std::ranges::copy(*decoded, out.begin());
  // Wiped before the length is acted on, so text of the wrong length leaves no decoded bytes in
  // this buffer either.
  wipe(*decoded);
  if (!valid) return fail(invalid_error(crypto_error::kInvalidDeviceKey));
  return out;
}

}  // namespace

SecretKey random_key() {
  SecretKey key;
  secure_random_bytes(key.bytes());
  return key;
}

Result<SecretKey> decode_device_key(std::string_view text) {
  auto bytes = TRY(key_bytes(base64_decode_secret(text)));
  SecretKey key(bytes);
  // A std::array does not clear itself as SecretKey does, so this copy is wiped by hand.
  wipe(bytes);
  return key;
}

std::string device_public_key(const SecretKey& private_key) { return base64_encode(x25519_public(private_key)); }

Result<SecretKey> derive_wrapping_key(const SecretKey& own, std::string_view other_public) {
  const auto point = TRY(key_bytes(base64_decode(other_public)));
  // A point of low order gives a shared secret anyone can compute: refused
  // before anything is derived from it.
  const auto shared = x25519(own, point);
  if (!shared) return fail(invalid_error(crypto_error::kInvalidDeviceKey));
  static constexpr std::array<std::uint8_t, 32> kNoSalt{};
  SecretKey wrapping;
  if (!hkdf_sha256(wrapping.bytes(), shared->bytes(), kNoSalt, text_bytes(kWrapInfo))) {
    return fail(invalid_error(crypto_error::kCouldNotDerive));
  }
  return wrapping;
}

Result<WrappedKey> wrap_workspace_key(const SecretKey& own, std::string_view recipient, const SecretKey& workspace_key) {
  const SecretKey wrapping = TRY(derive_wrapping_key(own, recipient));
  // The recipient text passed here has to equal the own_public that unwrapping passes, or the seal
  // does not open.
  auto sealed = TRY(encrypt_sealed(wrapping, recipient, workspace_key.bytes()));
  return WrappedKey{std::string(recipient), device_public_key(own), std::move(sealed)};
}

Result<SecretKey> unwrap_workspace_key(const SecretKey& own, const WrappedKey& wrapped) {
  const std::string own_public = device_public_key(own);
  // Compared as text, so the recipient must be spelled exactly as device_public_key encodes it.
  if (wrapped.recipient != own_public) return fail(invalid_error(crypto_error::kNotForThisDevice));
  const SecretKey wrapping = TRY(derive_wrapping_key(own, wrapped.sender));
  auto plaintext = TRY(decrypt_sealed(wrapping, own_public, wrapped.sealed));
  // The fixed-size span below needs exactly 32 bytes; building it over any other length would be
  // undefined behaviour.
  if (plaintext.size() != SecretKey::kSize) {
    wipe(plaintext);
    return fail(invalid_error(crypto_error::kCouldNotRead));
  }
  SecretKey key(std::span<const std::uint8_t, SecretKey::kSize>(plaintext.data(), SecretKey::kSize));
  wipe(plaintext);
  return key;
}

}  // namespace wenlo
