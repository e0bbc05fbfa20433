// The byte-level encoding of the update format: lib0's variable-length
// integers and length-prefixed UTF-8 strings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wenlo::text {

// Integers in the format are JavaScript numbers: anything above 2^53 - 1
// cannot have been written by a conforming encoder.
inline constexpr std::uint64_t kMaxSafeInteger = (std::uint64_t{1} << 53) - 1;

class ByteWriter {
 public:
  void u8(std::uint8_t value) { out_.push_back(value); }
  void var_uint(std::uint64_t value);
  // Length-prefixed UTF-8; a lone surrogate is written as U+FFFD, as the
  // reference's encoder does.
  void var_string(std::u16string_view text);
  void var_string(std::string_view utf8);

  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// Reads with a sticky failure: after the first error every read gives zero
// and `failed()` stays true, so loops bounded by `ok()` end at once.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(std::string message);
  std::size_t remaining() const { return bytes_.size() - pos_; }

  std::uint8_t u8();
  std::uint64_t var_uint();
  // A count of following elements, each at least one byte long: a count
  // beyond the bytes left is a truncated or forged input.
  std::uint64_t var_count();
  // Strict UTF-8 (the reference's decoder is fatal on malformed text).
  std::u16string var_string_utf16();
  std::string var_string_utf8();
  void skip_var_string();
  void skip_var_bytes();
  // lib0's self-describing "any" value, read and dropped.
  void skip_any(int depth = 0);

 private:
  std::span<const std::uint8_t> take_string();
  void skip(std::size_t count);
  void skip_var_int();

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace wenlo::text
