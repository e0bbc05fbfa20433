// The assistant commands through the real frame, on a temporary home.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_table.hpp"
#include "commands/host_fixture.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo::commands::test {
namespace {

// Each test gets a home of its own inside the temporary folder, so no real assistant's settings
// are read or changed.
class AssistantCommands : public HostFixture {
 protected:
  void SetUp() override {
    // Comes first because the assistant place is set on the host that is running.
    start(assistant_commands());
    // Just a path: the folder is not created here, which lets the failure test check that it still
    // does not exist.
    home_ = dir_.file("home");
    integrations::AssistantPlace place;
    place.home = home_;
    // The connector is expected beside this program, so bin/wenlo leads to bin/wenlo-mcp in the
    // setup answers below.
    place.exe = std::filesystem::path(home_) / "bin/wenlo";
    host_->set_assistant_place(place);
  }
  // For commands that should succeed: a refusal is reported with its text before the answer is
  // parsed.
  json::Value value(const Answer& a) {
    EXPECT_TRUE(a.ok()) << a.text;
    return *json::parse(a.text);
  }
  std::string home_;
};

TEST_F(AssistantCommands, AllSynchronousAndNoneNudges) {
  for (const auto& c : assistant_commands()) EXPECT_EQ(c.kind, CommandKind::Sync) << c.name;
  call("ai_clients");
  call("mcp_setup");
  // Both commands just read, so neither may set off a nudge.
  EXPECT_EQ(nudges(), 0u);
}

TEST_F(AssistantCommands, ConnectThenStatusThenHabitsThenDisconnect) {
  auto change = value(call("connect_client", R"({"id":"claude-code"})"));
  EXPECT_EQ(change["said"], "Wenlo added in Claude Code.");
  // The home was empty, so there was no earlier settings file to keep a copy of.
  EXPECT_EQ(change["backup"], nullptr);
  auto clients = value(call("ai_clients"));
  ASSERT_EQ(clients.size(), 4u);
  // The clients are read by position, so the tests rely on claude-code being second in the list of
  // four.
  EXPECT_EQ(clients[1]["id"], "claude-code");
  EXPECT_EQ(clients[1]["connected"], true);
  EXPECT_EQ(clients[1]["installed"], true);
  // The habits are sent in the reverse of their listed order. They come back as checkFirst,
  // fileFindings, so the answer follows the program's order and not the caller's.
  auto habits = value(call("set_habits", R"({"id":"claude-code","habits":["fileFindings","checkFirst"]})"));
  EXPECT_EQ(habits["said"], "Claude Code will follow 2 Wenlo habits.");
  EXPECT_EQ(value(call("ai_clients"))[1]["habits"], json::Value({"checkFirst", "fileFindings"}));
  EXPECT_EQ(value(call("disconnect_client", R"({"id":"claude-code"})"))["said"], "Wenlo removed itself from Claude Code.");
}

TEST_F(AssistantCommands, FailuresAndArguments) {
  struct Case {
    const char* command;
    const char* args;
    Answer::Kind kind;
    std::string text;
  };
  // Two kinds of failure: the command's own refusal is an Error holding JSON with a code, while a
  // missing argument is plain ShellText that names the argument, the command and the key.
  const Case cases[] = {
      {"connect_client", R"({"id":"zed"})", Answer::Kind::Error,
       R"({"code":"invalid","message":"Wenlo does not know how to connect to zed."})"},
      {"set_habits", R"({"id":"claude-desktop","habits":[]})", Answer::Kind::Error,
       R"({"code":"invalid","message":"Claude Desktop does not read a standing instructions file, so there is nothing to set."})"},
      {"disconnect_client", "{}", Answer::Kind::ShellText,
       "invalid args `id` for command `disconnect_client`: command disconnect_client missing required key id"},
      {"set_habits", R"({"id":"codex"})", Answer::Kind::ShellText,
       "invalid args `habits` for command `set_habits`: command set_habits missing required key habits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto a = call(c.command, c.args);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.text, c.text);
  }
  // Checked once after the loop, so it covers all four rows: a refused request must not even
  // create the home folder.
  EXPECT_FALSE(std::filesystem::exists(home_)) << "no file touched";
}

TEST_F(AssistantCommands, SetupSnippetsAndHabitOptions) {
  auto setup = value(call("mcp_setup"));
  EXPECT_EQ(setup["path"], home_ + "/bin/wenlo-mcp");
  // The path is worked out from the program's own place, whether or not a file is there; found
  // tells that it is not.
  EXPECT_EQ(setup["found"], false);
  auto snippets = value(call("mcp_snippets"));
  EXPECT_EQ(snippets["cli"], "claude mcp add wenlo -- " + home_ + "/bin/wenlo-mcp");
  auto options = value(call("habit_options"));
  std::vector<std::string> ids;
  for (const auto& o : options) ids.push_back(o["id"]);
  // The order matters as well as the ids, since set_habits answers in this order too.
  EXPECT_EQ(ids, (std::vector<std::string>{"checkFirst", "offerToClose", "suggestStatus", "branchNames", "fileFindings"}));
}

}  // namespace
}  // namespace wenlo::commands::test
