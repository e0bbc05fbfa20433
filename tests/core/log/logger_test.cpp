/*
 * Exercises the logger from event to finished line: the layout, the filtering, the settings taken
 * from the environment and the colour codes on standard error. The first tests replace the
 * process-wide logger through LogCapture and log through the free functions, so they hold for
 * whatever logger is installed at the time. The last one writes through a Logger of its own.
 */
#include "core/log/logger.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "core/log/log_capture.hpp"

namespace wenlo::log {
namespace {

// Sets or clears an environment variable for one test, then puts it back.
class ScopedEnv {
 public:
  // A null value clears the variable. The old text is copied first, since setenv may invalidate
  // what getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Kept as a pointer, so the name has to outlive the object.
  const char* name_;
  // Empty means the variable was unset, which differs from set to an empty string; the destructor
  // needs that to choose between setenv and unsetenv.
  std::optional<std::string> old_;
};

TEST(Logger, EachEventIsOneLineWithTimeLevelTargetPlaceAndFields) {
  test::LogCapture captured(Filter(Level::Debug));
  // Names the line of the debug call two lines down, and the info call is one line before it.
  // Anything inserted between these three statements shifts the numbers and fails the test.
  const unsigned line = std::source_location::current().line() + 2;
  info(target::kMigrations, "applying migration", {{"version", 1}, {"name", "base"}});
  debug(target::kSync, "sync still failing", {{"error", "no route\nto host"}});
  event(Level::Trace, target::kSync, "held back");
  auto lines = captured.lines();
  // Two lines for three events: Trace lies below the captured Debug level. Stopping here also
  // protects the indexing that follows.
  ASSERT_EQ(lines.size(), 2u) << captured.text();
  // "2024-05-01T09:30:00.123456Z", digits where the shape has 9.
  constexpr std::string_view kTimeShape = "9999-99-99T99:99:99.999999Z";
  ASSERT_GT(lines[0].size(), kTimeShape.size());
  EXPECT_TRUE(std::ranges::equal(std::string_view(lines[0]).substr(0, kTimeShape.size()), kTimeShape,
                                 [](char c, char shape) { return shape == '9' ? std::isdigit(c) != 0 : c == shape; }))
      << lines[0];
  // Two blanks stand before INFO because level names are padded to five letters, as DEBUG has.
  EXPECT_TRUE(lines[0].ends_with(
      "Z  INFO wenlo_core::store::migrations: logger_test.cpp:" + std::to_string(line - 1) +
      ": applying migration version=1 name=base"))
      << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" DEBUG wenlo_app_lib::sync: logger_test.cpp:" + std::to_string(line) +
                                 ": sync still failing error=\"no route\\nto host\""))
      << lines[1];
}

TEST(Logger, SkipsWhatTheFilterHoldsBack) {
  test::LogCapture captured(*Filter::parse("error,wenlo_app_lib::commands=debug", Level::Info));
  EXPECT_TRUE(enabled(Level::Debug, target::kCommands));
  EXPECT_FALSE(enabled(Level::Warn, target::kApp));
  debug(target::kCommands, "kept");
  warn(target::kApp, "dropped");
  error(target::kStore, "kept too");
  auto lines = captured.lines();
  ASSERT_EQ(lines.size(), 2u) << captured.text();
  EXPECT_NE(lines[0].find("kept"), std::string::npos);
  EXPECT_NE(lines[1].find("ERROR wenlo_core::store::sqlite"), std::string::npos);
}

TEST(Logger, TheEnvironmentSetsFilterAndColour) {
  struct Case {
    const char* filter;
    const char* no_colour;
    bool terminal;  // whether the stream is one
    Level expected_for_store;
    bool colour;
  };
  // An empty no-colour variable counts as unset, and a filter that cannot be read gives the Info
  // default.
  const Case cases[] = {
      {nullptr, nullptr, true, Level::Info, true},
      {"wenlo_core::store=debug", "", true, Level::Debug, true},
      {"error", "1", true, Level::Error, false},
      {"wenlo_core=chatty", "yes", true, Level::Info, false},
      // A pipe or a file is read by a program: no colour codes there.
      {nullptr, nullptr, false, Level::Info, false},
      {nullptr, "", false, Level::Info, false},
      {nullptr, "1", false, Level::Info, false},
  };
  for (const Case& c : cases) {
    ScopedEnv filter(kFilterVariable, c.filter);
    ScopedEnv colour(kNoColourVariable, c.no_colour);
    // The lambda answers the terminal question from the table, so these results do not depend on
    // how the tests are run.
    Settings s = settings_from_environment(Level::Info, Output::Stderr, [&](Output) { return c.terminal; });
    EXPECT_EQ(s.filter.level_for(target::kStore), c.expected_for_store) << (c.filter ? c.filter : "unset");
    EXPECT_EQ(s.colour, c.colour) << (c.no_colour ? c.no_colour : "unset") << " terminal " << c.terminal;
  }
  // Under the test runner standard error is a pipe.
  ScopedEnv colour(kNoColourVariable, nullptr);
  // Compared with isatty itself, so it holds on a terminal as well as on a pipe.
  EXPECT_EQ(settings_from_environment(Level::Info).colour, ::isatty(2) == 1);
}

TEST(Logger, ColourIsLeftOutOnlyWhenAsked) {
  for (bool colour : {true, false}) {
    Logger logger(Settings{Filter(Level::Info), colour, Output::Stderr});
    // Capturing has to begin before the write, and fetching the text ends it, so each pass sees
    // its own output alone.
    testing::internal::CaptureStderr();
    logger.write(Level::Warn, target::kApp, "a warning", {{"field", "two\nlines"}}, std::source_location::current());
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("\x1b[") != std::string::npos, colour) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // Holds with colour on too, so no colour code may fall inside the message and fields or after
    // them.
    EXPECT_TRUE(out.ends_with("a warning field=\"two\\nlines\"\n")) << out;
  }
}

}  // namespace
}  // namespace wenlo::log
