// The wording of JSON read failures, shared by the text and value readers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wenlo::json {

// What a reader found where it wanted something else ("integer `5`", "map", ...).
struct Unexpected {
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Seq, Map };
  Kind kind;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  std::string_view text;

  static Unexpected null() { return {Kind::Null}; }
  static Unexpected of_bool(bool b) { return {Kind::Bool, b}; }
  static Unexpected of_unsigned(std::uint64_t v) { return {Kind::Unsigned, false, v}; }
  static Unexpected of_signed(std::int64_t v) { return {Kind::Signed, false, 0, v}; }
  static Unexpected of_float(double v) { return {Kind::Float, false, 0, 0, v}; }
  static Unexpected of_string(std::string_view s) { return {Kind::String, false, 0, 0, 0, s}; }
  static Unexpected seq() { return {Kind::Seq}; }
  static Unexpected map() { return {Kind::Map}; }

  std::string describe() const;
};

std::string invalid_type(const Unexpected& found, std::string_view expected);
std::string invalid_value(const Unexpected& found, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view text, std::span<const std::string_view> words);

// Syntax errors of the text reader.
namespace syntax {
inline constexpr const char* kEofList = "EOF while parsing a list";
inline constexpr const char* kEofObject = "EOF while parsing an object";
inline constexpr const char* kEofString = "EOF while parsing a string";
inline constexpr const char* kEofValue = "EOF while parsing a value";
inline constexpr const char* kExpectedColon = "expected `:`";
inline constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr const char* kExpectedIdent = "expected ident";
inline constexpr const char* kExpectedValue = "expected value";
inline constexpr const char* kInvalidEscape = "invalid escape";
inline constexpr const char* kInvalidNumber = "invalid number";
inline constexpr const char* kNumberOutOfRange = "number out of range";
inline constexpr const char* kInvalidCodePoint = "invalid unicode code point";
inline constexpr const char* kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr const char* kKeyMustBeString = "key must be a string";
inline constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr const char* kTrailingComma = "trailing comma";
inline constexpr const char* kTrailingCharacters = "trailing characters";
inline constexpr const char* kEndOfHexEscape = "unexpected end of hex escape";
inline constexpr const char* kRecursionLimit = "recursion limit exceeded";
}  // namespace syntax

}  // namespace wenlo::json
