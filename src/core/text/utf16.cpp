/*
 * Converts text between UTF-8 and UTF-16 and measures UTF-16 text in UTF-8 bytes or scalar values.
 * Both decoders write through push_scalar, while append_utf8 and utf8_length read through
 * scalar_at, so the bytes written and the length foretold rest on the same view of surrogates.
 */
#include "core/text/utf16.hpp"

#include "core/util/utf8.hpp"

namespace wenlo::text {
namespace {

void push_scalar(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // U+1F600 leaves 0xF600 here, whose upper ten bits give 0xD83D and lower ten 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// The scalar value at `i` of `text` (a lone surrogate reads as U+FFFD) and
// the units it takes.
char32_t scalar_at(std::u16string_view text, std::size_t i, std::size_t& units) {
  const char16_t c = text[i];
  units = 1;
  if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
    units = 2;
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  if (is_high_surrogate(c) || is_low_surrogate(c)) return 0xFFFD;
  return c;
}

}  // namespace

bool utf8_to_utf16_strict(std::span<const std::uint8_t> utf8, std::u16string& out) {
  out.clear();
  // Enough for any input, since no UTF-8 sequence gives more units than it has bytes.
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const std::uint8_t b = utf8[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    std::size_t extra;
    char32_t c;
    char32_t min;
    // 0xC0 and 0xC1 could only start overlong forms, 0x80 to 0xBF are continuation bytes, and
    // leads from 0xF5 up lie past U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, c = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // The sequence is cut short by the end of the input; checking first keeps utf8[i + k] in
    // range.
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const std::uint8_t cont = utf8[i + k];
      if ((cont & 0xC0) != 0x80) return false;
      // For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC, which is above the minimum of 0x800 for
      // three bytes.
      c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    push_scalar(out, c);
    i += extra + 1;
  }
  return true;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out.push_back(b);
      ++pos;
    } else {
      // pos is not moved in this branch, so the loop relies on next_code_point to advance it.
      push_scalar(out, next_code_point(utf8, pos));
    }
  }
  return out;
}

void append_utf8(std::string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < 0x80) {
      out.push_back(static_cast<char>(text[i]));
      ++i;
      continue;
    }
    std::size_t units;
    const char32_t c = scalar_at(text, i, units);
    // Qualified because the function of the same name in this namespace hides the one that takes a
    // single code point.
    wenlo::append_utf8(out, c);
    i += units;
  }
}

std::size_t utf8_length(std::u16string_view text) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units;
    const char32_t c = scalar_at(text, i, units);
    length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    i += units;
  }
  return length;
}

std::size_t scalar_count(std::u16string_view text) {
  std::size_t count = text.size();
  // Written as i + 1 < size because size - 1 would wrap round on empty text.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (is_high_surrogate(text[i]) && is_low_surrogate(text[i + 1])) {
      --count;
      ++i;
    }
  }
  return count;
}

// Stops at the end of the text when `scalars` is more than it holds, and never lands inside a
// pair: with "a", U+1F600 and "b", two scalars give offset 3.
std::size_t utf16_offset(std::u16string_view text, std::size_t scalars) {
  std::size_t i = 0;
  for (; scalars > 0 && i < text.size(); --scalars) {
    const bool pair = is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1]);
    i += pair ? 2 : 1;
  }
  return i;
}

}  // namespace wenlo::text
