/*
 * Checks how one log event becomes one line of text. append_value decides whether a field value
 * stands bare or quoted, escapes it and cuts it when long; event_text puts target, place, message
 * and fields together in front of that. The rule behind the cases is that no input may break or
 * reorder the line.
 */
#include "core/log/line.hpp"

#include <gtest/gtest.h>

namespace wenlo::log {
namespace {

TEST(LogLine, FieldValuesAreBareWordsOrQuotedWithControlsEscaped) {
  struct Case {
    std::string value;
    const char* written;
  };
  // An empty value, a blank, a quote, a backslash, an equals sign or an escaped character brings
  // on the quotes; other non-ASCII text stays bare. Characters without a short escape are written
  // as hex without leading zeros.
  const Case cases[] = {
      {"plain", "plain"},
      {"4f1c-9a", "4f1c-9a"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir", "\"C:\\\\dir\""},
      {"a=b", "\"a=b\""},
      {"line one\nline two", "\"line one\\nline two\""},
      {"cr\rtab\t", "\"cr\\rtab\\t\""},
      {std::string("nul\0end", 7), "\"nul\\u{0}end\""},
      {"\x1b[31mred", "\"\\u{1b}[31mred\""},
      {"del\x7f", "\"del\\u{7f}\""},
      {"next\xc2\x85line", "\"next\\u{85}line\""},  // U+0085, a line break to some readers
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xe2\x80\x94", "\xe2\x80\x94"},
      // Direction overrides and isolates, and the Unicode line and paragraph
      // separators, would reorder or break the line for its reader.
      {"txt\xe2\x80\xae" "exe", "\"txt\\u{202e}exe\""},
      {"a\xe2\x80\xa8" "b", "\"a\\u{2028}b\""},
      {"a\xe2\x80\xa9" "b", "\"a\\u{2029}b\""},
      {"\xe2\x80\x8f\xe2\x81\xa6x\xe2\x81\xa9", "\"\\u{200f}\\u{2066}x\\u{2069}\""},
      {"\xd8\x9c", "\"\\u{61c}\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_value(out, c.value);
    EXPECT_EQ(out, c.written) << c.value;
  }
}

// A long value (a whole bad line quoted in a reader's error) is cut at 256
// bytes, never inside a character, and says how long it was.
TEST(LogLine, LongValuesAreCutWithTheirLength) {
  struct Case {
    std::string value;
    std::string written;
  };
  const std::string eight_mb(8u << 20, 'x');
  // The limit counts bytes of the value, not of its escaped form: 300 line breaks are cut to 256,
  // which take 512 bytes to write. The long message has 22 bytes before its x's, leaving room for
  // 234 of them. With 255 a's before a two-byte é, the cut falls back to 255.
  const Case cases[] = {
      {std::string(256, 'a'), std::string(256, 'a')},
      {std::string(257, 'a'), "\"" + std::string(256, 'a') + "\u2026 (257 bytes)\""},
      {"invalid type: string \"" + eight_mb + "\"",
       "\"invalid type: string \\\"" + eight_mb.substr(0, 234) + "\u2026 (8388631 bytes)\""},
      {std::string(255, 'a') + "\xc3\xa9", "\"" + std::string(255, 'a') + "\u2026 (257 bytes)\""},
      {std::string(300, '\n'), "\"" + [] {
         std::string s;
         for (int i = 0; i < 256; ++i) s += "\\n";
         return s;
       }() + "\u2026 (300 bytes)\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_value(out, c.value);
    EXPECT_EQ(out, c.written) << c.value.size();
  }
  const std::string text = event_text("t", {}, "m", {{"line", eight_mb}});
  // The line comes to 287 bytes: 10 up to the equals sign, 2 quotes, 256 kept and 19 for the
  // ellipsis and length.
  EXPECT_LT(text.size(), 300u);
}

TEST(LogLine, EventTextNamesTargetPlaceMessageAndFieldsInOrder) {
  EXPECT_EQ(event_text("wenlo_core::store::migrations", Origin{"/src/core/store/migrations.cpp", 27},
                       "applying migration", {{"version", 3}, {"name", "add labels"}}),
            "wenlo_core::store::migrations: migrations.cpp:27: applying migration version=3 name=\"add labels\"");
  EXPECT_EQ(event_text("wenlo_app_lib", Origin{}, "notes process started", {}), "wenlo_app_lib: notes process started");
  // Written as a subtraction because 9223372036854775808 does not fit a long long before the minus
  // applies.
  EXPECT_EQ(event_text("t", Origin{"f.cpp", 1}, "n", {{"big", -9223372036854775807LL - 1}, {"on", true}}),
            "t: f.cpp:1: n big=-9223372036854775808 on=true");
}

TEST(LogLine, AMessageWithALineBreakStaysOneLine) {
  std::string text = event_text("t", Origin{}, "first\nsecond", {{"e", "x\r\ny"}});
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  // The message has its breaks escaped but gets no quotes, unlike the field.
  EXPECT_EQ(text, "t: first\\nsecond e=\"x\\r\\ny\"");
}

}  // namespace
}  // namespace wenlo::log
