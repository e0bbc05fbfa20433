/*
 * Encodes and decodes Base64 in two ways. The ordinary functions share encode_with and
 * decode_with, which take an Alphabet holding the digits, the reverse table and whether padding is
 * used, so the standard and URL-safe forms differ only in that argument. The two functions for
 * secrets go through libsodium instead and use no lookup table of this file. Both decoders give
 * none for text they refuse, never a partial result.
 */
#include "core/util/base64.hpp"

#include <sodium/utils.h>

#include <array>

namespace wenlo {
namespace {

// `digits` is a view and owns nothing, so an Alphabet must be built from text that outlives it, as
// the literals below do.
struct Alphabet {
  std::string_view digits;
  bool padded;
  std::array<std::int8_t, 256> values{};  // -1 outside the alphabet

  constexpr Alphabet(std::string_view d, bool p) : digits(d), padded(p) {
    values.fill(-1);
    // The cast to unsigned char keeps the index from going negative where char is signed;
    // decode_with looks up the same way.
    for (std::size_t i = 0; i < digits.size(); ++i) values[static_cast<unsigned char>(digits[i])] = static_cast<std::int8_t>(i);
  }
};

constexpr Alphabet kStandard("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true);
constexpr Alphabet kUrl("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false);

std::string encode_with(std::span<const std::uint8_t> bytes, const Alphabet& a) {
  const std::size_t whole = bytes.size() / 3;
  const std::size_t rest = bytes.size() % 3;
  // Filling with '=' means the padding is never written later. Four bytes take 8 characters padded
  // and 6 without, as the one left over needs two digits.
  std::string out(whole * 4 + (rest == 0 ? 0 : a.padded ? 4 : rest + 1), '=');
  char* o = out.data();
  const std::uint8_t* in = bytes.data();
  for (std::size_t i = 0; i < whole; ++i, in += 3, o += 4) {
    const std::uint32_t group = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    o[0] = a.digits[group >> 18];
    o[1] = a.digits[(group >> 12) & 0x3F];
    o[2] = a.digits[(group >> 6) & 0x3F];
    o[3] = a.digits[group & 0x3F];
  }
  if (rest == 0) return out;
  // Missing bytes count as zero bits: the single byte 0x4D makes the group 0x4D0000, whose first
  // two digits are 19 and 16, "TQ".
  const std::uint32_t group = (std::uint32_t{in[0]} << 16) | (rest == 2 ? std::uint32_t{in[1]} << 8 : 0);
  o[0] = a.digits[group >> 18];
  o[1] = a.digits[(group >> 12) & 0x3F];
  if (rest == 2) o[2] = a.digits[(group >> 6) & 0x3F];
  return out;
}

// Canonical text only: whole groups of four (with padding) or a last group of
// two or three digits (without), and the bits a last group does not use zero.
std::optional<std::vector<std::uint8_t>> decode_with(std::string_view text, const Alphabet& a) {
  std::size_t digits = text.size();
  if (a.padded) {
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two '=' are taken off; a third stays among the digits and is refused by the table,
    // where it is -1.
    if (digits > 0 && text[digits - 1] == '=') --digits;
    if (digits > 0 && text[digits - 1] == '=' && text.size() - digits == 1) --digits;
    if (text.size() - digits != (4 - digits % 4) % 4) return std::nullopt;  // padding that does not fit the digits
  }
  // One digit left over carries six bits, too few for a byte.
  if (digits % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(digits / 4 * 3 + 2);
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const std::int8_t v = a.values[static_cast<unsigned char>(text[i])];
    if (v < 0) return std::nullopt;
    group = (group << 6) | static_cast<std::uint32_t>(v);
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      // Cleared so that after the loop the group holds only the digits of an unfinished last
      // group, which the switch below relies on.
      group = 0;
    }
  }
  switch (digits % 4) {
    case 2:
      // Two digits carry 12 bits for one byte, so four are left over. "TQ" gives 0x4D0 and the
      // byte 0x4D; "TR" gives 0x4D1 and is refused, so no two texts decode to the same bytes.
      if (group & 0x0F) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(group >> 4));
      break;
    case 3:
      // Three digits carry 18 bits for two bytes, leaving two that must be zero.
      if (group & 0x03) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(group >> 10));
      out.push_back(static_cast<std::uint8_t>(group >> 2));
      break;
  }
  return out;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) { return encode_with(bytes, kStandard); }

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) { return decode_with(text, kStandard); }

std::string base64url_encode(std::span<const std::uint8_t> bytes) { return encode_with(bytes, kUrl); }

std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text) { return decode_with(text, kUrl); }

std::string base64_encode_secret(std::span<const std::uint8_t> bytes) {
  const auto variant = sodium_base64_VARIANT_ORIGINAL;
  // libsodium's length includes the NUL, so three bytes ask for 5 characters and end up as 4.
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  out.pop_back();  // the terminating NUL that libsodium writes
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode_secret(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Three bytes for each group of four characters is the most the text can hold; the extra one
  // keeps the buffer from being empty, and resize drops what is unused.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  // libsodium refuses unused bits that are not zero and stops at the first
  // character outside the alphabet, which must therefore be the end.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    // Part of the secret may already be decoded, so it is wiped before the memory is given back.
    sodium_memzero(out.data(), out.size());
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace wenlo
