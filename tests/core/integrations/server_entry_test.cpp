// The server entry in both formats: what an edit writes, what it keeps and
// when it refuses.
#include <gtest/gtest.h>

#include "core/integrations/server_entry.hpp"

namespace wenlo::integrations {
namespace {

using Kind = EntryEditError::Kind;
constexpr auto kJson = ConfigFormat::Json;
constexpr auto kToml = ConfigFormat::Toml;

// One row describes one edit and ends in one of two ways. Rows that succeed leave out the last two
// members, which aggregate initialization then leaves empty.
struct EditCase {
  const char* name;
  ConfigFormat format;
  // An empty optional means no file. The removal call takes plain text, so there it would become
  // an empty string.
  std::optional<std::string> before;
  bool connect;
  // Either the text written with the others kept and whether it existed...
  std::string after;
  // Names of the servers other than wenlo, in file order and not sorted: a removal row lists b
  // before a.
  std::vector<std::string> others;
  // True where connecting replaced an entry that was already there. Removal rows expect false even
  // though the entry was present.
  bool existed;
  // ...or a refusal.
  std::optional<Kind> refused;
  // Left empty where just the kind of refusal matters, as for the JSON text with a comment; the
  // loop then skips the message check.
  std::string refusal;
};

// The two formats are edited differently. JSON is written out again with two-space indentation,
// keeping key order and the entry's place, and the old entry's args go. TOML keeps its other lines
// as they were, with comments, spacing and CRLF breaks, and a new section is appended after a
// blank line. Empty text is a valid TOML document but not valid JSON, so removing from it succeeds
// in one and is refused in the other.
const EditCase kEditCases[] = {
    {"json none", kJson, std::nullopt, true, "{\n  \"mcpServers\": {\n    \"wenlo\": {\n      \"command\": \"/opt/w/wenlo-mcp\"\n    }\n  }\n}\n", {}, false},
    {"json empty object", kJson, "{}", true, "{\n  \"mcpServers\": {\n    \"wenlo\": {\n      \"command\": \"/opt/w/wenlo-mcp\"\n    }\n  }\n}\n", {}, false},
    {"json others kept in order, old entry replaced whole", kJson,
     R"({"x":[1,2.5,{}],"mcpServers":{"a":{"command":"a"},"wenlo":{"command":"old","args":["-v"]},"b":{"env":{"K":"v"}}}})", true,
     "{\n  \"x\": [\n    1,\n    2.5,\n    {}\n  ],\n  \"mcpServers\": {\n    \"a\": {\n      \"command\": \"a\"\n    },\n    \"wenlo\": {\n      \"command\": \"/opt/w/wenlo-mcp\"\n    },\n    \"b\": {\n      \"env\": {\n        \"K\": \"v\"\n      }\n    }\n  }\n}\n",
     {"a", "b"}, true},
    {"json removal keeps order", kJson, R"({"mcpServers":{"wenlo":{"command":"w"},"a":{},"b":{}}})", false,
     "{\n  \"mcpServers\": {\n    \"a\": {},\n    \"b\": {}\n  }\n}\n", {"a", "b"}, false},
    {"json list", kJson, "[]", true, "", {}, false, Kind::Unreadable, "the file is not a JSON object"},
    {"json servers list", kJson, R"({"mcpServers":[]})", true, "", {}, false, Kind::Unreadable, "mcpServers is not an object"},
    {"json repeated key", kJson, R"({"mcpServers":{"a":{},"a":{"command":"x"}}})", true, "", {}, false, Kind::Unreadable,
     "the key \"a\" appears more than once"},
    {"json empty removal", kJson, "", false, "", {}, false, Kind::Unreadable, ""},
    {"json comment", kJson, "{} // no", true, "", {}, false, Kind::Unreadable, ""},
    {"toml none", kToml, std::nullopt, true, "[mcp_servers.wenlo]\ncommand = \"/opt/w/wenlo-mcp\"\n", {}, false},
    {"toml servers a string", kToml, "mcp_servers = \"x\"\n", true, "", {}, false, Kind::Unreadable, "mcp_servers is not a table"},
    {"toml empty removal", kToml, "", false, "", {}, false},
    {"toml comments and layout kept, entry appended", kToml,
     "# my settings\nmodel = \"o3\"  # fast\n\n[mcp_servers.a]\ncommand = \"a\" # mine\n",
     true,
     "# my settings\nmodel = \"o3\"  # fast\n\n[mcp_servers.a]\ncommand = \"a\" # mine\n\n[mcp_servers.wenlo]\ncommand = \"/opt/w/wenlo-mcp\"\n",
     {"a"}, false},
    {"toml entry replaced in place, crlf kept", kToml,
     "[mcp_servers.a]\r\ncommand = \"a\"\r\n\r\n[mcp_servers.wenlo]\r\ncommand = \"old\"\r\nargs = [\"x\"]\r\n# about b\r\n[mcp_servers.b]\r\ncommand = \"b\"\r\n",
     true,
     "[mcp_servers.a]\r\ncommand = \"a\"\r\n\r\n[mcp_servers.wenlo]\r\ncommand = \"/opt/w/wenlo-mcp\"\r\n# about b\r\n[mcp_servers.b]\r\ncommand = \"b\"\r\n",
     {"a", "b"}, true},
    {"toml removal leaves the others' lines", kToml,
     "[mcp_servers.b]\ncommand = \"b\"\n\n[mcp_servers.wenlo]\ncommand = \"w\"\n\n# a comes last\n[mcp_servers.a]\ncommand = \"a\"\n",
     false, "[mcp_servers.b]\ncommand = \"b\"\n\n# a comes last\n[mcp_servers.a]\ncommand = \"a\"\n", {"b", "a"}, false},
    {"toml last entry removed", kToml, "x = 1\n\n[mcp_servers.wenlo]\ncommand = \"w\"\n", false, "x = 1\n", {}, false},
};

TEST(ServerEntryEdit, WritesKeepsAndRefuses) {
  for (const auto& c : kEditCases) {
    SCOPED_TRACE(c.name);
    // Both calls give the same result type, so one set of checks serves connecting and removing.
    auto edit = c.connect ? edit_server_entry(c.before, c.format, "/opt/w/wenlo-mcp")
                          : remove_server_entry(c.before.value_or(""), c.format);
    if (c.refused) {
      ASSERT_FALSE(edit);
      EXPECT_EQ(edit.error().kind, *c.refused);
      if (!c.refusal.empty()) {
        EXPECT_EQ(edit.error().text, c.refusal);
      }
      // A refused edit holds no value, so the row must end here before the checks below read
      // through it.
      continue;
    }
    // ASSERT leaves the whole test function, not just this row, because the following lines need a
    // value to read.
    ASSERT_TRUE(edit) << edit.error().text;
    EXPECT_EQ(edit->text, c.after);
    EXPECT_EQ(edit->others, c.others);
    EXPECT_EQ(edit->existed, c.existed);
  }
}

// Where the entry is not a plain section, toml11 writes the whole file: the
// comments and every value stay, the entry is `command` alone.
TEST(ServerEntryEdit, TomlInlineServersGoThroughTheWriterKeepingComments) {
  // The servers sit in one inline table, so wenlo has no section header and lines of its own that
  // could be swapped out.
  std::string before =
      "# top comment\nmodel = \"o3\"\nmcp_servers = { a = { command = \"a\" }, wenlo = { command = \"old\", args = [\"-v\"] } }\n"
      "[profiles.fast]\n# keep me\nmodel = \"mini\"\n";
  auto edit = edit_server_entry(before, kToml, "/w");
  ASSERT_TRUE(edit) << edit.error().text;
  // The comments are searched for, and the text is not compared whole, because the layout here is
  // the TOML writer's choice.
  EXPECT_NE(edit->text.find("# top comment"), std::string::npos) << edit->text;
  EXPECT_NE(edit->text.find("# keep me"), std::string::npos) << edit->text;
  EXPECT_EQ(server_entry_names(edit->text, kToml), (std::vector<std::string>{"a", "wenlo"}));
  EXPECT_EQ(installed_server_command(edit->text, kToml), "/w");
  // The word args occurred just once, in the old entry, so its absence shows that the entry was
  // replaced and not merged.
  EXPECT_EQ(edit->text.find("args"), std::string::npos);
  // Removal works on the text the edit produced, which checks that the writer's output can be
  // edited again.
  auto removed = remove_server_entry(edit->text, kToml);
  ASSERT_TRUE(removed) << removed.error().text;
  EXPECT_EQ(server_entry_names(removed->text, kToml), (std::vector<std::string>{"a"}));
}

TEST(ServerEntryEdit, StrangePathsStayExact) {
  for (auto format : {kJson, kToml}) {
    // The paths cover a space, a quote with a backslash, two control characters and a letter
    // outside ASCII. The slash after \x7f matters: a hex digit there would be taken into the
    // escape.
    for (std::string path : {"/a b/wenlo-mcp", "/q\"uote\\back/x", "/ctl\x01\x7f/é"}) {
      auto text = server_entry_text(format, path);
      ASSERT_FALSE(text.empty());
      // The text is read back and not compared with a fixed string, so each format may escape in
      // its own way as long as the path returns byte for byte.
      EXPECT_EQ(installed_server_command(text, format), path) << text;
    }
  }
}

TEST(ServerEntryFacts, OneReadingTellsStatus) {
  // Both results empty means the file could be read but names no usable command.
  struct Case {
    ConfigFormat format;
    std::string text;
    std::optional<std::string> unreadable;
    std::optional<std::string> command;
  };
  // A command of the wrong type, such as 3, counts as no command and does not make the file
  // unreadable. Blank JSON text is readable here too, although remove_server_entry refuses empty
  // JSON text.
  const Case cases[] = {
      {kJson, R"({"mcpServers":{"wenlo":{"command":"/x"}}})", std::nullopt, "/x"},
      {kJson, R"({"mcpServers":{"wenlo":{"command":3}}})", std::nullopt, std::nullopt},
      {kJson, "  ", std::nullopt, std::nullopt},
      {kJson, "[1]", "the file is not a JSON object", std::nullopt},
      {kToml, "[mcp_servers.wenlo]\ncommand = \"/y\"\n", std::nullopt, "/y"},
      {kToml, "mcp_servers = 1\n", "mcp_servers is not a table", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto facts = config_facts(c.text, c.format);
    EXPECT_EQ(facts.unreadable, c.unreadable);
    EXPECT_EQ(facts.command, c.command);
  }
  // The parser words this message, so the check asks for its presence and not its text.
  EXPECT_TRUE(config_facts("x = = 1", kToml).unreadable);
}

// toml11 recurses once a nesting level: a deep file is refused as
// unreadable before it reaches the parser, by every reading.
TEST(ServerEntryFacts, DeepTomlIsUnreadable) {
  const auto repeat = [](std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  // The limit is 128 levels: 129 nested arrays are refused and 100 are accepted. Dotted keys and
  // headers count as nesting, since every part opens another table. Brackets inside strings and
  // comments must not count, and neither may the dots of 20000 separate numbers add up across a
  // flat array.
  const Case cases[] = {
      {"arrays", "a = " + repeat("[", 20000) + repeat("]", 20000) + "\n", false},
      {"inline tables", "a = " + repeat("{b = ", 20000) + "1" + repeat("}", 20000) + "\n", false},
      {"dotted keys", "a" + repeat(".a", 20000) + " = 1\n", false},
      {"dotted header", "[a" + repeat(".a", 20000) + "]\nx = 1\n", false},
      {"arrays just past the limit", "a = " + repeat("[", 129) + repeat("]", 129) + "\n", false},
      {"arrays within the limit", "a = " + repeat("[", 100) + repeat("]", 100) + "\n", true},
      {"brackets in strings and comments",
       "a = \"" + repeat("[", 20000) + "\" # " + repeat("{", 20000) + "\nb = '''" + repeat("[", 20000) + "'''\n", true},
      {"many flat values", "a = [" + repeat("1.5, ", 20000) + "2]\n[t.u]\nx.y = 1.5\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto facts = config_facts(c.text, kToml);
    EXPECT_EQ(facts.unreadable.has_value(), !c.readable) << facts.unreadable.value_or("");
    if (!c.readable) {
      EXPECT_EQ(facts.unreadable, "the file nests deeper than 128 levels");
      // The same text goes through the edit as well, because that path also parses and needs the
      // same guard.
      auto edit = edit_server_entry(c.text, kToml, "/w");
      ASSERT_FALSE(edit);
      EXPECT_EQ(edit.error().kind, Kind::Unreadable);
    }
  }
  // 17u << 20 is 17825792, just over the limit of 16777216, which is 16 << 20. The value is one
  // flat string, so the nesting check has no reason to refuse it and the size alone decides.
  const std::string huge = "a = \"" + std::string(17u << 20, 'x') + "\"\n";
  EXPECT_EQ(config_facts(huge, kToml).unreadable, "the file is larger than 16777216 bytes");
}

}  // namespace
}  // namespace wenlo::integrations
