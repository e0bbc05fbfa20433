/*
 * Fills buffers with libsodium's random bytes and renders 16-byte arrays as UUID text. Both UUID
 * makers end in uuid_text, one feeding it random bytes and the other a hash, and each path runs
 * ensure_sodium before it calls libsodium.
 */
#include "core/util/random.hpp"

#include <sodium/crypto_generichash.h>
#include <sodium/randombytes.h>

#include <array>

#include "core/util/sodium.hpp"

namespace wenlo {

void secure_random_bytes(std::span<std::uint8_t> out) {
  // An empty span may carry a null pointer, which libsodium must never get.
  if (out.empty()) return;
  ensure_sodium();
  randombytes_buf(out.data(), out.size());
}

namespace {

using UuidBytes = std::array<std::uint8_t, 16>;

std::string uuid_text(UuidBytes b, std::uint8_t version) {
  // The version takes the high nibble of byte 6 (0xAB becomes 0x4B for version 4) and the variant
  // the top two bits of byte 8, so 122 of the 128 input bits survive.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | (version << 4));
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0F]);
  }
  return out;
}

}  // namespace

std::string new_uuid_v4() {
  UuidBytes b;
  secure_random_bytes(b);
  return uuid_text(b, 4);
}

std::string name_uuid(std::string_view name) {
  ensure_sodium();
  UuidBytes b;
  // A null key of length 0 makes the hash unkeyed, so the id depends on the name alone.
  crypto_generichash(b.data(), b.size(), reinterpret_cast<const unsigned char*>(name.data()), name.size(), nullptr, 0);
  return uuid_text(b, 8);
}

}  // namespace wenlo
