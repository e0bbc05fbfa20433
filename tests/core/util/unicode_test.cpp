/*
 * Checks the Unicode helpers on tables of input and expected result: trimming, case mapping,
 * character classes, ASCII-only case and walking UTF-8. Characters beyond ASCII are in the tables
 * because there the Unicode rules part from a byte-wise treatment. Malformed bytes are tested as
 * well: trimming keeps them, and the walk turns a cut-off sequence into U+FFFD.
 */
#include "core/util/unicode.hpp"

#include <gtest/gtest.h>

#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

TEST(TrimWhiteSpace, RemovesWhiteSpacePropertyCharactersAtBothEnds) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"", ""},
      {"  \t\n\v\f\r", ""},
      {" plan ", "plan"},
      {"\u00A0\u2003no-break and em space\u3000", "no-break and em space"},
      {"\u2028line\u2029", "line"},
      {"inner  spaces stay", "inner  spaces stay"},
      // Zero-width space is not White_Space and stays.
      {"\u200Bx\u200B", "\u200Bx\u200B"},
      // A malformed byte at an end is not white space and is kept.
      {" \xFF ", "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(CaseMapping, UsesFullLanguageNeutralMappings) {
  struct Case {
    std::string_view in;
    std::string_view lower;
    std::string_view upper;
  };
  // A mapping can change the length: ß becomes SS, so six letters give seven. It can also depend
  // on the place in the word: the last Σ of ΟΔΟΣ becomes ς, not σ, so characters cannot be mapped
  // one by one.
  const Case cases[] = {
      {"Fix The LOGIN", "fix the login", "FIX THE LOGIN"},
      {"Straße", "straße", "STRASSE"},
      {"ÉCOLE", "école", "ÉCOLE"},
      // Dotted capital I lower-cases to i and a combining dot (full mapping).
      {"\u0130", "i\u0307", "\u0130"},
      {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
    EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
  }
}

TEST(CharacterClasses, FollowUnicodeProperties) {
  struct Case {
    char32_t c;
    bool white_space, alphabetic, numeric, uppercase;
  };
  const Case cases[] = {
      {U' ', true, false, false, false},
      {U'\u0085', true, false, false, false},
      {U'\u00A0', true, false, false, false},
      {U'a', false, true, false, false},
      {U'Q', false, true, false, true},
      {U'\u00C9', false, true, false, true},   // É
      {U'\u4E2D', false, true, false, false},  // 中
      {U'7', false, false, true, false},
      {U'\u0663', false, false, true, false},  // Arabic-Indic three
      {U'\u2163', false, true, true, true},    // Roman numeral four: a letter number
      {U'\u00BD', false, false, true, false},  // one half: another number
      {U'_', false, false, false, false},
      {U'\uFFFD', false, false, false, false},
  };
  for (const auto& c : cases) {
    // The cast prints the code point as a hex number in the failure message.
    EXPECT_EQ(is_white_space(c.c), c.white_space) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_alphabetic(c.c), c.alphabetic) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_numeric(c.c), c.numeric) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_alphanumeric(c.c), c.alphabetic || c.numeric);
    EXPECT_EQ(is_uppercase(c.c), c.uppercase) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("PLM.Ä"), "plm.Ä");
  EXPECT_TRUE(equals_ascii_ignore_case("pLm", "PLM"));
  EXPECT_FALSE(equals_ascii_ignore_case("plm", "plmx"));
  // These two differ only in case, but not in ASCII, so they count as different.
  EXPECT_FALSE(equals_ascii_ignore_case("ä", "Ä"));
}

TEST(Utf8, WalksScalarValuesAndSurvivesMalformedBytes) {
  // Characters of one, two, three and four bytes, then a lead byte with nothing after it: 11 bytes
  // that count as five code points.
  const std::string_view text = "a\u00E9\u4E2D\U0001F600\xC3";
  std::u32string seen;
  // next_code_point moves pos itself. The loop ends only because it also steps past the malformed
  // byte.
  for (std::size_t pos = 0; pos < text.size();) seen.push_back(next_code_point(text, pos));
  EXPECT_EQ(seen, U"a\u00E9\u4E2D\U0001F600\uFFFD");
  EXPECT_EQ(code_point_count(text), 5u);
  EXPECT_EQ(code_point_prefix(text, 3), "a\u00E9\u4E2D");
  EXPECT_EQ(code_point_prefix("ab", 5), "ab");
  EXPECT_FALSE(is_valid_utf8(text));
  EXPECT_TRUE(is_valid_utf8(text.substr(0, text.size() - 1)));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // an encoded surrogate

  std::string built;
  // Only the first four: U+FFFD would be written as its own three bytes, not as the stray \xC3 it
  // stood for.
  for (char32_t c : seen.substr(0, 4)) append_utf8(built, c);
  EXPECT_EQ(built, text.substr(0, text.size() - 1));
}

}  // namespace
}  // namespace wenlo
