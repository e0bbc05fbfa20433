/*
 * Seals bytes under a key and opens them again. Sealing encrypts with a nonce, authenticates the
 * associated text alongside, and encodes nonce and ciphertext as Base64; opening reverses those
 * steps and needs the same key and associated text. Cipher and decoding failures become errors
 * here.
 */
#include "core/crypto/sealing.hpp"

#include <array>

#include "core/base/try.hpp"
#include "core/crypto/bytes.hpp"
#include "core/crypto/crypto_errors.hpp"
#include "core/util/base64.hpp"
#include "core/util/random.hpp"

namespace wenlo {
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  auto bytes = base64_decode(text);
  if (!bytes) return fail(invalid_error(crypto_error::kCouldNotRead));
  return std::move(*bytes);
}

Result<Sealed> encrypt_sealed(const SecretKey& key, std::string_view associated, std::span<const std::uint8_t> plaintext) {
  std::array<std::uint8_t, kXChaChaNonceSize> nonce;
  secure_random_bytes(nonce);
  return encrypt_sealed_with(key, nonce, associated, plaintext);
}

// The caller must not repeat a nonce under one key: two messages sharing both are encrypted with
// the same keystream.
Result<Sealed> encrypt_sealed_with(const SecretKey& key, XChaChaNonce nonce, std::string_view associated,
                                   std::span<const std::uint8_t> plaintext) {
  auto ciphertext = xchacha_seal(key.bytes(), nonce, plaintext, text_bytes(associated));
  if (!ciphertext) return fail(invalid_error(crypto_error::kCouldNotEncrypt));
  return Sealed{base64_encode(nonce), base64_encode(*ciphertext)};
}

Result<Sealed> encrypt_sealed_in_place(const SecretKey& key, XChaChaNonce nonce, std::string_view associated,
                                       std::string& buffer) {
  // Makes room for the tag behind the plaintext. The span is taken only afterwards, because
  // growing the string may move its bytes.
  buffer.resize(buffer.size() + kXChaChaTagSize);
  const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size());
  // On failure the buffer keeps its added length, so it no longer holds just the plaintext.
  if (!xchacha_seal_in_place(key.bytes(), nonce, bytes, text_bytes(associated)))
    return fail(invalid_error(crypto_error::kCouldNotEncrypt));
  return Sealed{base64_encode(nonce), base64_encode(bytes)};
}

Result<std::vector<std::uint8_t>> decrypt_sealed(const SecretKey& key, std::string_view associated,
                                                 const Sealed& sealed) {
  const auto nonce = TRY(decode_base64(sealed.nonce));
  // Must come before the nonce view below, which assumes the full size and would read past the end
  // of a shorter vector.
  if (nonce.size() != kXChaChaNonceSize) return fail(invalid_error(crypto_error::kCouldNotRead));
  const auto ciphertext = TRY(decode_base64(sealed.ciphertext));
  auto plaintext = xchacha_open(key.bytes(), XChaChaNonce(nonce.data(), kXChaChaNonceSize), ciphertext,
                                text_bytes(associated));
  if (!plaintext) return fail(invalid_error(crypto_error::kCouldNotRead));
  return std::move(*plaintext);
}

}  // namespace wenlo
