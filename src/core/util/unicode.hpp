// Unicode properties, trimming and case mapping (ICU), kept out of callers'
// headers. Texts are UTF-8; malformed bytes read as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace wenlo {

// The White_Space property (the ASCII controls 9..13 and the space included).
bool is_white_space(char32_t c);
// The Alphabetic property.
bool is_alphabetic(char32_t c);
// Numeric in the general-category sense: decimal digits, letter numbers and other numbers.
bool is_numeric(char32_t c);
bool is_alphanumeric(char32_t c);
// The Uppercase property.
bool is_uppercase(char32_t c);
// The Grapheme_Extend property (combining marks and their kin).
bool is_grapheme_extend(char32_t c);
// Shown as itself: not a control, format, unassigned, private-use or
// separator character, the plain space excepted.
bool is_printable(char32_t c);

// The Bidi_Control property: the marks, embeddings, overrides and isolates
// that reorder text around them (U+202E shows "txt.exe" as "exe.txt").
bool is_bidi_control(char32_t c);
// `text` without them.
std::string without_bidi_controls(std::string_view text);

// `text` without the White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

// Full Unicode case mappings, language-neutral (no Turkish or Lithuanian rules).
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// Every byte below 0x80.
bool is_ascii(std::string_view text);

// Only "A".."Z" changed; every other byte is kept.
std::string ascii_lower(std::string_view text);
bool equals_ascii_ignore_case(std::string_view a, std::string_view b);

}  // namespace wenlo
