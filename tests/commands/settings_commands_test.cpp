#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

class SettingsCommandsTest : public test::HostFixture {
 protected:
  void SetUp() override { start(all_commands()); }
};

// Every call runs one job and nudges once, a read as much as a write.
TEST_F(SettingsCommandsTest, ReadAndWriteAnyKeyAndValueUnchanged) {
  struct Step {
    const char* command;
    const char* args;
    const char* answer;
  };
  const Step steps[] = {
      {"get_setting", R"({"key":"theme"})", "null"},
      {"set_setting", R"({"key":"theme","value":""})", "null"},
      {"get_setting", R"({"key":"theme"})", R"("")"},
      {"set_setting", R"({"key":" odd key ","value":"  Dark \n"})", "null"},
      {"get_setting", R"({"key":" odd key "})", R"("  Dark \n")"},
      {"get_setting", R"({"key":"odd key"})", "null"},
      {"set_setting", R"({"value":"on","key":"auto_priority","extra":[1,2]})", "null"},
      {"get_setting", R"({"key":"auto_priority"})", R"("on")"},
  };
  std::uint64_t expected_nudges = 0;
  for (const Step& s : steps) {
    Answer a = call(s.command, s.args);
    EXPECT_EQ(a.kind, Answer::Kind::Value) << s.command << " " << s.args << ": " << a.text;
    EXPECT_EQ(a.text, s.answer) << s.command << " " << s.args;
    EXPECT_EQ(nudges(), ++expected_nudges) << s.command << " " << s.args;
  }
}

// The shell's sentence for the first argument that does not read; no job, no nudge.
TEST_F(SettingsCommandsTest, ArgumentsThatDoNotReadAreAnsweredByTheShell) {
  struct Case {
    const char* command;
    const char* args;
    const char* text;
  };
  const Case cases[] = {
      {"set_setting", R"({"key":"theme"})",
       "invalid args `value` for command `set_setting`: command set_setting missing required key value"},
      {"set_setting", R"({})",
       "invalid args `key` for command `set_setting`: command set_setting missing required key key"},
      {"set_setting", R"({"key":"theme","value":null})",
       "invalid args `value` for command `set_setting`: invalid type: null, expected a string"},
      {"set_setting", R"({"key":7,"value":true})",
       "invalid args `key` for command `set_setting`: invalid type: integer `7`, expected a string"},
      {"get_setting", R"({"key":["theme"]})",
       "invalid args `key` for command `get_setting`: invalid type: sequence, expected a string"},
      {"get_setting", R"(["theme"])",
       "invalid args `key` for command `get_setting`: command get_setting missing required key key"},
      {"get_setting", R"(null)",
       "invalid args `key` for command `get_setting`: command get_setting missing required key key"},
      {"get_setting", R"({"key":)",
       "invalid args `key` for command `get_setting`: EOF while parsing a value at line 1 column 7"},
  };
  for (const Case& c : cases) {
    Answer a = call(c.command, c.args);
    EXPECT_EQ(a.kind, Answer::Kind::ShellText) << c.args;
    EXPECT_EQ(a.text, c.text) << c.args;
    EXPECT_EQ(a.json(), "\"" + std::string(c.text) + "\"") << c.args;
  }
  EXPECT_EQ(nudges(), 0u);
  EXPECT_EQ(call("get_setting", R"({"key":"theme"})").text, "null");
}

}  // namespace
}  // namespace wenlo::commands
