#include "core/log/filter.hpp"

#include <gtest/gtest.h>

namespace wenlo::log {
namespace {

struct Expect {
  const char* target;
  Level level;
};

struct Case {
  const char* filter;
  std::vector<Expect> expect;
};

// Every case runs with "warn" as the program's default.
TEST(LogFilter, DirectivesGiveEachTargetItsLevel) {
  const Case cases[] = {
      {"debug", {{"wenlo_app_lib", Level::Debug}, {"wenlo_core::store::sqlite", Level::Debug}}},
      {"INFO", {{"wenlo_mcp", Level::Info}}},
      {"off", {{"wenlo_app_lib", Level::Off}}},
      // A directive covers its target and what lies under it, not a longer name.
      {"wenlo_app_lib::sync=debug",
       {{"wenlo_app_lib::sync", Level::Debug},
        {"wenlo_app_lib::sync::pass", Level::Debug},
        {"wenlo_app_lib::synchrony", Level::Warn},
        {"wenlo_app_lib", Level::Warn},
        {"wenlo_core", Level::Warn}}},
      // The most specific directive wins, whatever the order they are given in.
      {"info,wenlo_app_lib=error,wenlo_app_lib::sync=trace",
       {{"wenlo_app_lib::sync::pass", Level::Trace},
        {"wenlo_app_lib::commands", Level::Error},
        {"wenlo_app_lib", Level::Error},
        {"wenlo_core::store::sqlite", Level::Info}}},
      {"wenlo_app_lib::sync=trace,wenlo_app_lib=error,info",
       {{"wenlo_app_lib::sync", Level::Trace}, {"wenlo_app_lib::live", Level::Error}, {"wenlo_mcp", Level::Info}}},
      {"off,wenlo_core::store=debug", {{"wenlo_core::store::migrations", Level::Debug}, {"wenlo_core", Level::Off}}},
      // A later directive for the same target, or a later bare level, replaces the earlier.
      {"wenlo_mcp=debug,wenlo_mcp=error,trace,info", {{"wenlo_mcp", Level::Error}, {"wenlo_stickies", Level::Info}}},
      {" info , wenlo_core = Debug ,", {{"wenlo_core::classify", Level::Debug}, {"wenlo_app_lib", Level::Info}}},
      // Unreadable as a whole: the program's default for everything.
      {"", {{"wenlo_app_lib", Level::Warn}}},
      {" , ", {{"wenlo_app_lib", Level::Warn}}},
      {"verbose", {{"wenlo_app_lib", Level::Warn}}},
      {"info,wenlo_app_lib::sync=loud", {{"wenlo_app_lib::sync", Level::Warn}, {"wenlo_core", Level::Warn}}},
      {"debug,wenlo_core=", {{"wenlo_core", Level::Warn}}},
      {"=debug", {{"wenlo_core", Level::Warn}}},
      {"wenlo_app_lib:sync=debug", {{"wenlo_app_lib:sync", Level::Warn}}},
      {"wenlo_app_lib::=debug", {{"wenlo_app_lib", Level::Warn}}},
      {"wenlo app=debug", {{"wenlo app", Level::Warn}}},
      {"wenlo_core=debug=info", {{"wenlo_core", Level::Warn}}},
      {"d\xc3\xa9""bug", {{"wenlo_core", Level::Warn}}},
  };
  for (const Case& c : cases) {
    Filter filter = Filter::from_text_or(std::string(c.filter), Level::Warn);
    for (const Expect& e : c.expect) {
      EXPECT_EQ(level_word(filter.level_for(e.target)), level_word(e.level))
          << '"' << c.filter << "\" for " << e.target;
    }
  }
}

TEST(LogFilter, UnsetGivesTheProgramsDefault) {
  EXPECT_EQ(Filter::from_text_or(std::nullopt, Level::Info).level_for("wenlo_app_lib"), Level::Info);
  EXPECT_EQ(Filter::from_text_or(std::nullopt, Level::Warn).level_for("wenlo_mcp"), Level::Warn);
}

TEST(LogFilter, AllowsAnEventAtOrAboveItsTargetsLevel) {
  Filter filter = *Filter::parse("warn,wenlo_app_lib::sync=debug,wenlo_mcp=off", Level::Info);
  EXPECT_EQ(filter.lowest(), Level::Debug);
  EXPECT_TRUE(filter.allows(Level::Debug, "wenlo_app_lib::sync"));
  EXPECT_FALSE(filter.allows(Level::Trace, "wenlo_app_lib::sync"));
  EXPECT_FALSE(filter.allows(Level::Info, "wenlo_app_lib"));
  EXPECT_TRUE(filter.allows(Level::Error, "wenlo_app_lib"));
  EXPECT_FALSE(filter.allows(Level::Error, "wenlo_mcp"));
  // "off" is a filter level, never an event's.
  EXPECT_FALSE(Filter(Level::Trace).allows(Level::Off, "wenlo_core"));
}

}  // namespace
}  // namespace wenlo::log
