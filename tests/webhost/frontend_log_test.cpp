// A page's error report becomes one log line: nothing in it can start another
// line or run on without end.
#include "webhost/frontend_log.hpp"

#include <gtest/gtest.h>

namespace wenlo::webhost {
namespace {

TEST(FrontendLog, EscapesWhatCouldForgeALine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain words", R"("plain words")"},
      {"two\nlines", R"("two\nlines")"},
      {"cr\r\nlf", R"("cr\r\nlf")"},
      {"tab\there", R"("tab\there")"},
      {"quote \" and backslash \\", R"("quote \" and backslash \\")"},
      {std::string_view("nul\0bell\a", 9), R"("nul\u0000bell\u0007")"},
      {"esc\x1b[31mred", R"("esc\u001b[31mred")"},
      {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
      {"ünïcödé ✓", R"("ünïcödé ✓")"},
  };
  for (auto [given, shown] : cases) EXPECT_EQ(display_field(given), shown) << given;
}

TEST(FrontendLog, CapsEachFieldOnACharacterBoundary) {
  EXPECT_EQ(display_field("abcdef", 4), R"("abcd…")");
  EXPECT_EQ(display_field("abcd", 4), R"("abcd")");
  // "é" is two bytes: a cut inside it backs off to before it.
  EXPECT_EQ(display_field("abé", 3), R"("ab…")");
  std::string huge(100000, 'x');
  EXPECT_EQ(display_field(huge).size(), kFrontendFieldCap + std::string_view("\"\"…").size());
}

TEST(FrontendLog, OneLineWithBothFields) {
  EXPECT_EQ(frontend_error_line("board.move", "Error: boom\n    at x"),
            "frontend error context=\"board.move\" message=\"Error: boom\\n    at x\"");
  EXPECT_EQ(frontend_error_line("", ""), "frontend error context=\"\" message=\"\"");
}

}  // namespace
}  // namespace wenlo::webhost
