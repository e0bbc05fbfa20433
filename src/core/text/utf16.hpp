// UTF-16, the unit the update format counts text in, and its conversions to
// and from the UTF-8 the rest of the system uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wenlo::text {

inline bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Strict: false when `utf8` is not well-formed UTF-8 (out is then unspecified).
bool utf8_to_utf16_strict(std::span<const std::uint8_t> utf8, std::u16string& out);
// Lenient: malformed UTF-8 reads as U+FFFD, as everywhere else in the core.
std::u16string utf8_to_utf16(std::string_view utf8);
// A lone surrogate is written as U+FFFD.
void append_utf8(std::string& out, std::u16string_view text);
std::size_t utf8_length(std::u16string_view text);

// Unicode scalar values in `text` (a lone surrogate counts as one).
std::size_t scalar_count(std::u16string_view text);
// The UTF-16 offset just past the first `scalars` scalar values.
std::size_t utf16_offset(std::u16string_view text, std::size_t scalars);

}  // namespace wenlo::text
