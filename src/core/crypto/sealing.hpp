// Authenticated encryption of bytes under a 32-byte key, bound to an
// associated text, in the Sealed form: a random 24-byte nonce and the
// ciphertext with its tag, both as padded standard Base64.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/crypto/secret_key.hpp"
#include "core/crypto/xchacha.hpp"
#include "core/model/sync.hpp"

namespace wenlo {

// Standard Base64 with padding; anything else fails with "Could not read that.".
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// Fails only with "Could not encrypt that.".
Result<Sealed> encrypt_sealed(const SecretKey& key, std::string_view associated, std::span<const std::uint8_t> plaintext);
// The same with a given nonce, for outside checks against fixed vectors.
Result<Sealed> encrypt_sealed_with(const SecretKey& key, XChaChaNonce nonce, std::string_view associated,
                                   std::span<const std::uint8_t> plaintext);
// The same over a buffer holding the plaintext, encrypted where it lies (the
// buffer grows by the tag and then holds the ciphertext): a batch reuses one
// buffer for all its entries.
Result<Sealed> encrypt_sealed_in_place(const SecretKey& key, XChaChaNonce nonce, std::string_view associated,
                                       std::string& buffer);

// "Could not read that." for a nonce that is not 24 bytes of Base64 (before
// the ciphertext is looked at), a ciphertext that is not Base64, and any
// failure to authenticate.
Result<std::vector<std::uint8_t>> decrypt_sealed(const SecretKey& key, std::string_view associated,
                                                 const Sealed& sealed);

}  // namespace wenlo
