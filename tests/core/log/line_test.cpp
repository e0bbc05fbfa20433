#include "core/log/line.hpp"

#include <gtest/gtest.h>

namespace wenlo::log {
namespace {

TEST(LogLine, FieldValuesAreBareWordsOrQuotedWithControlsEscaped) {
  struct Case {
    std::string value;
    const char* written;
  };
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
  };
  for (const Case& c : cases) {
    std::string out;
    append_value(out, c.value);
    EXPECT_EQ(out, c.written) << c.value;
  }
}

TEST(LogLine, EventTextNamesTargetPlaceMessageAndFieldsInOrder) {
  EXPECT_EQ(event_text("wenlo_core::store::migrations", Origin{"/src/core/store/migrations.cpp", 27},
                       "applying migration", {{"version", 3}, {"name", "add labels"}}),
            "wenlo_core::store::migrations: migrations.cpp:27: applying migration version=3 name=\"add labels\"");
  EXPECT_EQ(event_text("wenlo_app_lib", Origin{}, "notes process started", {}), "wenlo_app_lib: notes process started");
  EXPECT_EQ(event_text("t", Origin{"f.cpp", 1}, "n", {{"big", -9223372036854775807LL - 1}, {"on", true}}),
            "t: f.cpp:1: n big=-9223372036854775808 on=true");
}

TEST(LogLine, AMessageWithALineBreakStaysOneLine) {
  std::string text = event_text("t", Origin{}, "first\nsecond", {{"e", "x\r\ny"}});
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(text, "t: first\\nsecond e=\"x\\r\\ny\"");
}

}  // namespace
}  // namespace wenlo::log
