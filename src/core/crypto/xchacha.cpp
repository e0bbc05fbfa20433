/*
 * Encrypts and authenticates byte buffers, and opens them again, with one libsodium cipher. The
 * allocating seal copies the plaintext into a larger buffer and hands it to the in-place seal, so
 * the size checks live in one place. Nonces come from the caller, who must not use one twice with
 * the same key.
 */
#include "core/crypto/xchacha.hpp"

#include <sodium/crypto_aead_xchacha20poly1305.h>

#include "core/crypto/secret_key.hpp"
#include "core/util/sodium.hpp"

namespace wenlo {

std::optional<std::vector<std::uint8_t>> xchacha_seal(XChaChaKey key, XChaChaNonce nonce,
                                                      std::span<const std::uint8_t> plaintext,
                                                      std::span<const std::uint8_t> associated) {
  std::vector<std::uint8_t> out(plaintext.begin(), plaintext.end());
  // Adds the 16 bytes of room for the tag that the in-place seal expects: 32 bytes of plaintext
  // make a buffer of 48.
  out.resize(plaintext.size() + kXChaChaTagSize);
  if (!xchacha_seal_in_place(key, nonce, out, associated)) {
    wipe(out);  // the plaintext may be a key being wrapped
    return std::nullopt;
  }
  return out;
}

// libsodium reads each block of the message before it writes that block of
// the ciphertext, so the two may be the same bytes.
bool xchacha_seal_in_place(XChaChaKey key, XChaChaNonce nonce, std::span<std::uint8_t> buffer,
                           std::span<const std::uint8_t> associated) {
  ensure_sodium();
  if (buffer.size() < kXChaChaTagSize) return false;
  const std::size_t size = buffer.size() - kXChaChaTagSize;
  // Checked here because libsodium aborts the process on a longer message instead of returning an
  // error.
  if (size > crypto_aead_xchacha20poly1305_ietf_messagebytes_max()) return false;
  unsigned long long length = 0;
  return crypto_aead_xchacha20poly1305_ietf_encrypt(buffer.data(), &length, buffer.data(), size, associated.data(),
                                                    associated.size(), nullptr, nonce.data(), key.data()) == 0 &&
         length == buffer.size();
}

std::optional<std::vector<std::uint8_t>> xchacha_open(XChaChaKey key, XChaChaNonce nonce,
                                                      std::span<const std::uint8_t> ciphertext,
                                                      std::span<const std::uint8_t> associated) {
  ensure_sodium();
  // Without this check the subtraction below would wrap around for input shorter than a tag.
  // Exactly 16 bytes is allowed and stands for an empty plaintext.
  if (ciphertext.size() < kXChaChaTagSize) return std::nullopt;
  std::vector<std::uint8_t> out(ciphertext.size() - kXChaChaTagSize);
  unsigned long long length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &length, nullptr, ciphertext.data(), ciphertext.size(),
                                                 associated.data(), associated.size(), nonce.data(),
                                                 key.data()) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace wenlo
