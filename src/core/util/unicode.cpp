/*
 * Answers questions about character properties, trims text and maps its case. Several predicates
 * settle ASCII by comparing ranges and ask ICU only from 0x80 up. The loops over text step with
 * next_code_point and previous_code_point, so they cut only between whole sequences. Both full
 * case mappings share map_case, which takes its ASCII mapper as a template argument and its ICU
 * function as a parameter.
 */
#include "core/util/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

char ascii_lower_char(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }
char ascii_upper_char(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

using IcuMapping = void (*)(const char*, uint32_t, icu::StringPiece, icu::ByteSink&, icu::Edits*, UErrorCode&);

// ASCII text is mapped by hand: it is the common case and ICU's set-up costs more
// than the mapping itself.
template <char (*ascii)(char)>
std::string map_case(std::string_view text, IcuMapping icu_mapping) {
  std::string out;
  if (is_ascii(text)) {
    out.resize(text.size());
    std::transform(text.begin(), text.end(), out.begin(), ascii);
    return out;
  }
  // Only a first guess, since a mapping can change the byte length: U+0130 takes two bytes and its
  // lower-case form three. The sink appends, so the string grows as needed.
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  // ICU functions do nothing when handed a status that already holds a failure, so it must start
  // as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale: the language-neutral mappings.
  icu_mapping("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, status);
  return out;
}

}  // namespace

bool is_ascii(std::string_view text) {
  // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
  // the cast.
  return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 9 && c <= 13);
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_bidi_control(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_BIDI_CONTROL); }

std::string without_bidi_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // Copies the source bytes rather than the decoded value, so a malformed sequence is kept as it
    // was instead of turning into U+FFFD.
    if (!is_bidi_control(next_code_point(text, pos))) out.append(text.substr(start, pos - start));
  }
  return out;
}

bool is_grapheme_extend(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND); }

bool is_printable(char32_t c) {
  // The space belongs to the separator categories that the mask below rejects, so it has to be let
  // through first.
  if (c == U' ') return true;
  auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_C_MASK | U_GC_Z_MASK)) == 0;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    // `next` is a trial position: `begin` moves only once the character is known to be white
    // space. In a text of nothing else it reaches the end, the second loop does not run and the
    // result is empty.
    if (!is_white_space(next_code_point(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t previous = end;
    if (!is_white_space(previous_code_point(text, previous))) break;
    end = previous;
  }
  return text.substr(begin, end - begin);
}

std::string to_lower(std::string_view text) { return map_case<ascii_lower_char>(text, icu::CaseMap::utf8ToLower); }

std::string to_upper(std::string_view text) { return map_case<ascii_upper_char>(text, icu::CaseMap::utf8ToUpper); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower_char);
  return out;
}

bool equals_ascii_ignore_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes of `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower_char(x) == ascii_lower_char(y); });
}

}  // namespace wenlo
