#include "core/crypto/xchacha.hpp"

#include <sodium/crypto_aead_xchacha20poly1305.h>

#include "core/util/sodium.hpp"

namespace wenlo {

std::optional<std::vector<std::uint8_t>> xchacha_seal(XChaChaKey key, XChaChaNonce nonce,
                                                      std::span<const std::uint8_t> plaintext,
                                                      std::span<const std::uint8_t> associated) {
  ensure_sodium();
  if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_messagebytes_max()) return std::nullopt;
  std::vector<std::uint8_t> out(plaintext.size() + kXChaChaTagSize);
  unsigned long long length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &length, plaintext.data(), plaintext.size(),
                                                 associated.data(), associated.size(), nullptr, nonce.data(),
                                                 key.data()) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::optional<std::vector<std::uint8_t>> xchacha_open(XChaChaKey key, XChaChaNonce nonce,
                                                      std::span<const std::uint8_t> ciphertext,
                                                      std::span<const std::uint8_t> associated) {
  ensure_sodium();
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
