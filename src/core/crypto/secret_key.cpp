/*
 * Keeps a key's bytes in one owner at a time: a move copies them and wipes the source, and
 * destruction wipes what remains.
 */
#include "core/crypto/secret_key.hpp"

#include <sodium/utils.h>

#include <algorithm>
#include <ostream>

namespace wenlo {

void wipe(std::span<std::uint8_t> bytes) { sodium_memzero(bytes.data(), bytes.size()); }

SecretKey::SecretKey(std::span<const std::uint8_t, kSize> bytes) { std::ranges::copy(bytes, bytes_.begin()); }

SecretKey::~SecretKey() { wipe(bytes_); }

SecretKey::SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) { wipe(other.bytes_); }

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
  // Without this test, moving a key onto itself would wipe it.
  if (this != &other) {
    bytes_ = other.bytes_;
    wipe(other.bytes_);
  }
  return *this;
}

void PrintTo(const SecretKey&, std::ostream* out) { *out << "SecretKey(hidden)"; }

}  // namespace wenlo
