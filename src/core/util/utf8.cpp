/*
 * Puts ICU's UTF-8 macros behind string views and byte positions. Counting and prefixes advance
 * with next_code_point, while validation uses the macro variant that reports an error instead of
 * replacing it.
 */
#include "core/util/utf8.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace wenlo {

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  auto i = static_cast<std::int32_t>(pos);
  UChar32 c;
  // The macro reads the byte at `i` before it checks the length, so `pos` must be less than
  // text.size().
  U8_NEXT_OR_FFFD(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  pos = static_cast<std::size_t>(i);
  return static_cast<char32_t>(c);
}

char32_t previous_code_point(std::string_view text, std::size_t& pos) {
  auto i = static_cast<std::int32_t>(pos);
  UChar32 c;
  // Steps back before reading, so `pos` must be above 0; the 0 passed here is the lower bound of
  // the search.
  U8_PREV_OR_FFFD(text.data(), 0, i, c);
  pos = static_cast<std::size_t>(i);
  return static_cast<char32_t>(c);
}

// The lead byte marks the length and holds the top bits, and each later byte holds six more:
// U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view text) {
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    // U8_NEXT gives a negative value for an ill-formed sequence, which keeps it distinct from a
    // genuine U+FFFD in the text.
    if (c < 0) return false;
  }
  return true;
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
  return count;
}

std::string_view code_point_prefix(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (; count > 0 && pos < text.size(); --count) next_code_point(text, pos);
  return text.substr(0, pos);
}

}  // namespace wenlo
