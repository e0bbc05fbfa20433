/*
 * Writes and reads the primitives of the byte format: integers in groups of seven bits, lowest
 * group first, and strings as a byte count followed by UTF-8. The reader moves one position
 * through a borrowed span. A failure records its message and jumps that position to the end, so
 * later reads find no bytes and the first message stays. Callers can run several reads and test
 * ok() afterwards, ignoring the zeros and empty values in between.
 */
#include "core/text/lib0_codec.hpp"

#include "core/text/utf16.hpp"

namespace wenlo::text {
namespace {

// Values of lib0's "any" encoding; each names the kind of what follows.
enum AnyTag : std::uint8_t {
  kAnyByteArray = 116,
  kAnyArray = 117,
  kAnyObject = 118,
  kAnyString = 119,
  kAnyTrue = 120,
  kAnyFalse = 121,
  kAnyBigInt = 122,
  kAnyFloat64 = 123,
  kAnyFloat32 = 124,
  kAnyInteger = 125,
  kAnyNull = 126,
  kAnyUndefined = 127,
};

// Deeper nesting than this is no description's business and would only
// serve to exhaust the stack.
constexpr int kMaxAnyDepth = 64;

}  // namespace

// The top bit of a byte says that another follows: 300 goes out as 0xAC (0x80 | 44), then 0x02.
// Zero still takes one byte. Callers must stay within kMaxSafeInteger, because
// ByteReader::var_uint refuses more.
void ByteWriter::var_uint(std::uint64_t value) {
  while (value > 0x7F) {
    out_.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  out_.push_back(static_cast<std::uint8_t>(value));
}

void ByteWriter::var_string(std::u16string_view text) {
  const std::size_t start = out_.size();
  bool ascii = true;
  for (char16_t c : text) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  // For pure ASCII the number of UTF-16 units is also the number of UTF-8 bytes, so the length
  // prefix is known without converting.
  if (ascii) {
    var_uint(text.size());
    for (char16_t c : text) out_.push_back(static_cast<std::uint8_t>(c));
    return;
  }
  std::string utf8;
  utf8.reserve(text.size() * 3);
  append_utf8(utf8, text);
  out_.resize(start);
  var_string(std::string_view(utf8));
}

void ByteWriter::var_string(std::string_view utf8) {
  var_uint(utf8.size());
  out_.insert(out_.end(), utf8.begin(), utf8.end());
}

void ByteReader::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  pos_ = bytes_.size();
}

std::uint8_t ByteReader::u8() {
  if (pos_ >= bytes_.size()) {
    fail("unexpected end of data");
    return 0;
  }
  return bytes_[pos_++];
}

std::uint64_t ByteReader::var_uint() {
  std::uint64_t value = 0;
  for (int shift = 0; shift <= 56; shift += 7) {
    const std::uint8_t b = u8();
    // A failed u8() returns 0, which would otherwise pass for a valid last byte.
    if (!ok()) return 0;
    value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (value > kMaxSafeInteger) break;
    if (b < 0x80) return value;
  }
  fail("integer out of range");
  return 0;
}

std::uint64_t ByteReader::var_count() {
  const std::uint64_t count = var_uint();
  if (count > remaining()) {
    fail("unexpected end of data");
    return 0;
  }
  return count;
}

// The span points into the input and lives no longer than the caller's buffer.
std::span<const std::uint8_t> ByteReader::take_string() {
  const std::uint64_t length = var_uint();
  if (length > remaining()) {
    fail("unexpected end of data");
    return {};
  }
  auto bytes = bytes_.subspan(pos_, length);
  pos_ += length;
  return bytes;
}

std::u16string ByteReader::var_string_utf16() {
  std::u16string out;
  if (!utf8_to_utf16_strict(take_string(), out)) {
    fail("malformed UTF-8 in a string");
    out.clear();
  }
  return out;
}

std::string ByteReader::var_string_utf8() {
  auto bytes = take_string();
  std::u16string check;
  if (!utf8_to_utf16_strict(bytes, check)) {
    fail("malformed UTF-8 in a string");
    return {};
  }
  return std::string(bytes.begin(), bytes.end());
}

// Skipped strings are still decoded, so malformed UTF-8 fails here too; skip_var_bytes accepts
// arbitrary bytes.
void ByteReader::skip_var_string() { var_string_utf16(); }

void ByteReader::skip_var_bytes() { take_string(); }

void ByteReader::skip(std::size_t count) {
  if (count > remaining()) {
    fail("unexpected end of data");
    return;
  }
  pos_ += count;
}

void ByteReader::skip_var_int() {
  for (int length = 1; ok(); ++length) {
    const std::uint8_t b = u8();
    if (b < 0x80) return;
    // Eight bytes are the limit: an eighth that still announces another fails, and ok() then ends
    // the loop.
    if (length == 8) fail("integer out of range");
  }
}

void ByteReader::skip_any(int depth) {
  if (depth > kMaxAnyDepth) {
    fail("values nested too deeply");
    return;
  }
  const std::uint8_t tag = u8();
  if (!ok()) return;
  switch (tag) {
    case kAnyUndefined:
    case kAnyNull:
    case kAnyTrue:
    case kAnyFalse:
      return;
    case kAnyInteger:
      return skip_var_int();
    case kAnyFloat32:
      return skip(4);
    case kAnyFloat64:
    case kAnyBigInt:
      return skip(8);
    case kAnyString:
      return skip_var_string();
    case kAnyObject:
      for (std::uint64_t n = var_count(); n > 0 && ok(); --n) {
        skip_var_string();
        skip_any(depth + 1);
      }
      return;
    case kAnyArray:
      for (std::uint64_t n = var_count(); n > 0 && ok(); --n) skip_any(depth + 1);
      return;
    case kAnyByteArray:
      return skip_var_bytes();
    default:
      // The length of an unknown kind's payload cannot be told, so there is no place to resume
      // reading.
      fail("unknown value type " + std::to_string(tag));
  }
}

}  // namespace wenlo::text
