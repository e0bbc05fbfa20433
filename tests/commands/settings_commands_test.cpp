/*
 * Drives the settings, vocabulary and bootstrap commands through the dispatcher and compares their
 * answers with exact values. set_setting and set_vocabulary store a text, get_setting returns it
 * as stored, and bootstrap shows what the app makes of it. The calls of one test share a store, so
 * their order matters. Arguments that don't read come back as the shell's plain sentence, while a
 * readable word that isn't a vocabulary is an error with a code.
 */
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
  constexpr auto kValue = Answer::Kind::Value;
  // A key not yet set reads as null, a stored empty text as "". Blanks count in keys too: " odd
  // key " was stored, so "odd key" still answers null. Arguments are taken by name, so their order
  // is free and extra is passed over.
  const test::Step steps[] = {
      {"get_setting", R"({"key":"theme"})", kValue, "null"},
      {"set_setting", R"({"key":"theme","value":""})", kValue, "null"},
      {"get_setting", R"({"key":"theme"})", kValue, R"("")"},
      {"set_setting", R"({"key":" odd key ","value":"  Dark \n"})", kValue, "null"},
      {"get_setting", R"({"key":" odd key "})", kValue, R"("  Dark \n")"},
      {"get_setting", R"({"key":"odd key"})", kValue, "null"},
      {"set_setting", R"({"value":"on","key":"auto_priority","extra":[1,2]})", kValue, "null"},
      {"get_setting", R"({"key":"auto_priority"})", kValue, R"("on")"},
  };
  expect_steps(steps);
}

// The shell's sentence for the first argument that does not read; no job, no nudge.
TEST_F(SettingsCommandsTest, ArgumentsThatDoNotReadAreAnsweredByTheShell) {
  struct Case {
    const char* command;
    const char* args;
    const char* text;
  };
  // key is read before value, so with both wrong, as in {} or key 7 with value true, the sentence
  // names key. A list or null in place of the object counts as a missing key. The cut-off {"key":
  // is seven characters long, hence column 7.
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
  // Comes after the nudge count because this read nudges too. The null shows that none of the
  // refused writes got through.
  EXPECT_EQ(call("get_setting", R"({"key":"theme"})").text, "null");
}

// The first start makes the local user and a seeded workspace; every later
// one finds them and makes nothing.
TEST_F(SettingsCommandsTest, TheFirstBootstrapSeedsAndTheSecondFindsTheSeed) {
  json::Value first = value_of("bootstrap");
  EXPECT_EQ(first["firstRun"], true);
  EXPECT_EQ(first["platform"], "platform-linux");
  EXPECT_EQ(first["workspace"]["name"], "My workspace");
  EXPECT_EQ(first["issues"].size(), 4u);
  EXPECT_EQ(first["people"].size(), 1u);
  EXPECT_EQ(first["people"][0]["id"], first["currentUserId"]);

  json::Value second = value_of("bootstrap");
  EXPECT_EQ(second["firstRun"], false);
  for (const char* key : {"workspace", "currentUserId", "activeTeam", "issues", "states", "people"})
    EXPECT_EQ(second[key], first[key]) << key;
  // Counted in the tables as well, since a row made twice need not show in the bundle.
  EXPECT_EQ(query_integer("SELECT count(*) FROM users"), 1);
  EXPECT_EQ(query_integer("SELECT count(*) FROM workspaces"), 1);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), 4);
  EXPECT_EQ(nudges(), 2u);
}

// Preferences reach the bundle as stored: an empty theme is a theme, and a
// switch is on only for the exact word.
TEST_F(SettingsCommandsTest, TheBundleReadsPreferencesExactly) {
  struct Case {
    const char* key;
    const char* value;
    const char* field;
    json::Value expected;
  };
  // The two switches lean opposite ways: auto_priority is on for "on" and off for "ON", while
  // mark_ai_owner stays on for "Off" and goes off for "off".
  const Case cases[] = {
      {"theme", "", "theme", ""},
      {"theme", "dark", "theme", "dark"},
      {"auto_priority", "on", "autoPriority", true},
      {"auto_priority", "ON", "autoPriority", false},
      {"mark_ai_owner", "Off", "markAiOwner", true},
      {"mark_ai_owner", "off", "markAiOwner", false},
  };
  for (const Case& c : cases) {
    value_of("set_setting", json::write(json::Value{{"key", c.key}, {"value", c.value}}));
    EXPECT_EQ(value_of("bootstrap")[c.field], c.expected) << c.key << "=" << c.value;
  }
}

TEST_F(SettingsCommandsTest, TheVocabularyIsOneOfTwoExactWords) {
  json::Value standard = value_of("set_vocabulary", R"({"vocabulary":"standard"})");
  ASSERT_TRUE(standard.is_array());
  EXPECT_EQ(standard[0]["singular"], "Issue");
  EXPECT_EQ(value_of("bootstrap")["vocabulary"], "standard");

  // The last step is no refusal: it reads the stored word back to show that the four before it
  // changed nothing.
  const test::Step refused[] = {
      {"set_vocabulary", R"({"vocabulary":"Plain"})", Answer::Kind::Error,
       R"({"code":"invalid","message":"Plain is not a vocabulary"})"},
      {"set_vocabulary", R"({"vocabulary":""})", Answer::Kind::Error,
       R"({"code":"invalid","message":" is not a vocabulary"})"},
      {"set_vocabulary", R"({"wording":"plain"})", Answer::Kind::ShellText,
       "invalid args `vocabulary` for command `set_vocabulary`: command set_vocabulary missing required key "
       "vocabulary"},
      {"set_vocabulary", R"({"vocabulary":true})", Answer::Kind::ShellText,
       "invalid args `vocabulary` for command `set_vocabulary`: invalid type: boolean `true`, expected a string"},
      {"get_setting", R"({"key":"vocabulary"})", Answer::Kind::Value, R"("standard")"},
  };
  expect_steps(refused);

  json::Value plain = value_of("set_vocabulary", R"({"vocabulary":"plain"})");
  EXPECT_EQ(plain[0]["singular"], "Task");
  // The words differ between the vocabularies, but the number of entries must not.
  EXPECT_EQ(plain.size(), standard.size());
}

}  // namespace
}  // namespace wenlo::commands
