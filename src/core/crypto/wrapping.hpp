// Device keys and the wrapping of a workspace key for one device: the
// wrapping key is HKDF-SHA-256 of the X25519 secret shared by the two
// devices' keys, and the wrapped key is sealed under it, bound to the
// recipient's public key text.
#pragma once

#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/crypto/secret_key.hpp"
#include "core/model/sync.hpp"

namespace wenlo {

// The HKDF info of every wrapping key: product, format version, purpose.
inline constexpr std::string_view kWrapInfo = "wenlo/v1/wrap-workspace-key";

// 32 bytes from the secure random source.
SecretKey random_key();

// A stored device key text: "Could not read that." when it is not Base64,
// "That device key isn't valid." when it is not 32 bytes.
Result<SecretKey> decode_device_key(std::string_view text);

// The public key of a private one, as padded Base64 (44 characters).
std::string device_public_key(const SecretKey& private_key);

// Fails as decode_device_key for the other device's public key text, with
// "That device key isn't valid." for a point of low order too, and with
// "Could not derive a key." when the derivation fails.
Result<SecretKey> derive_wrapping_key(const SecretKey& own, std::string_view other_public);

Result<WrappedKey> wrap_workspace_key(const SecretKey& own, std::string_view recipient, const SecretKey& workspace_key);

// "That key wasn't meant for this device." when the recipient is another
// key; "Could not read that." when it does not open or is not 32 bytes.
Result<SecretKey> unwrap_workspace_key(const SecretKey& own, const WrappedKey& wrapped);

}  // namespace wenlo
