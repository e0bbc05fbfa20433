// The planning commands through the real frame: argument reading, answers
// in their JSON forms, errors and nudges.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "commands/command_table.hpp"
#include "commands/sticky_program.hpp"
#include "commands/sticky_windows.hpp"
#include "core/base/clock.hpp"
#include "core/json/value_tree.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

class RecordedWindows : public StickyWindows {
 public:
  std::expected<void, std::string> open_sticky_window(const Sticky& sticky) override {
    std::lock_guard lock(mutex);
    pages.push_back(sticky_page(sticky));
    if (refuse) return std::unexpected("the display is gone");
    return {};
  }
  std::mutex mutex;
  std::vector<std::string> pages;
  bool refuse = false;
};

class PlanningCommandsTest : public test::HostFixture {
 protected:
  void SetUp() override {
    auto store = open_store_file(dir_.file("wenlo.db"));
    ASSERT_TRUE(store) << store.error().display();
    auto registry = CommandRegistry::of(all_commands());
    ASSERT_TRUE(registry) << registry.error().display();
    host_ = std::make_unique<CommandHost>(std::move(*registry), std::move(*store),
                                          fixed_clock(parse_timestamp("2024-06-01T12:00:00Z").value()), 2, 2,
                                          &windows_);
    // The first note makes the workspace "My workspace" with its sample team.
    ASSERT_EQ(call("new_sticky").text, "null");
    std::string id = windows_.pages.at(0).substr(std::string("sticky.html?id=").size());
    workspace_ = ok("sticky_bootstrap", R"({"id":")" + id + R"("})")["sticky"]["workspaceId"];
  }

  // The value of a successful call, as a JSON tree.
  json::Value ok(const std::string& command, const std::string& args = "{}") {
    Answer a = call(command, args);
    EXPECT_TRUE(a.ok()) << command << " " << args << ": " << a.text;
    return json::parse(a.ok() ? a.text : "null").value();
  }
  std::string team() { return ok("list_teams", R"({"workspaceId":")" + workspace_ + R"("})")[0]["id"]; }
  // One of the sample tasks of the team.
  std::string task(const std::string& team_id) {
    auto groups = ok("run_view", R"({"workspaceId":")" + workspace_ + R"(","teamId":")" + team_id +
                                     R"(","spec":{"layout":"list","groupBy":"none","sortBy":"manual",)"
                                     R"("sortDirection":"ascending","filters":[],"showEmptyGroups":false}})");
    return groups[0]["issues"][0]["id"];
  }

  RecordedWindows windows_;
  std::string workspace_;
};

TEST_F(PlanningCommandsTest, ANewNoteOpensItsWindowEvenWhenTheWindowFails) {
  ASSERT_EQ(windows_.pages.size(), 1u);
  EXPECT_TRUE(windows_.pages[0].starts_with("sticky.html?id="));
  windows_.refuse = true;
  std::uint64_t before = nudges();
  Answer refused = call("new_sticky");
  EXPECT_EQ(refused.kind, Answer::Kind::Error);
  EXPECT_EQ(refused.text, R"({"code":"internal","message":"the display is gone"})");
  EXPECT_EQ(nudges(), before + 1);
  // Both notes are stored.
  std::string id = windows_.pages[1].substr(std::string("sticky.html?id=").size());
  auto boot = ok("sticky_bootstrap", R"({"id":")" + id + R"("})");
  EXPECT_EQ(boot["sticky"]["theme"], "dark");
  EXPECT_EQ(boot["themes"].size(), 8u);
  EXPECT_EQ(boot["theme"], "system");
}

TEST_F(PlanningCommandsTest, MilestoneTargetsAreDatesOrInstants) {
  auto project = ok("create_project", R"({"workspaceId":")" + workspace_ + R"(","name":"  Launch "})");
  EXPECT_EQ(project["name"], "Launch");
  EXPECT_EQ(project["status"], "planned");
  EXPECT_EQ(project["rollup"].dump(), R"({"total":0,"done":0,"inProgress":0})");
  std::string id = project["id"];
  struct Case {
    const char* target;
    const char* stored;  // null for a refusal while reading
  } cases[] = {
      {R"("2025-03-31")", "2025-03-31T12:00:00Z"},
      {R"("2025-03-31T08:00:00+02:00")", "2025-03-31T06:00:00Z"},
      {"null", nullptr},
      {R"("2025-02-30")", "refused"},
      {R"("tomorrow")", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::uint64_t before = nudges();
    Answer a = call("create_milestone",
                    R"({"projectId":")" + id + R"(","name":"M","targetDate":)" + c.target + "}");
    if (c.stored && std::string(c.stored) == "refused") {
      EXPECT_EQ(a.kind, Answer::Kind::ShellText) << a.text;
      EXPECT_TRUE(a.text.starts_with("invalid args `targetDate` for command `create_milestone`")) << a.text;
      EXPECT_EQ(nudges(), before);
      continue;
    }
    ASSERT_TRUE(a.ok()) << a.text;
    auto milestone = json::parse(a.text).value();
    if (c.stored) {
      EXPECT_EQ(milestone["targetDate"], c.stored);
    } else {
      EXPECT_TRUE(milestone["targetDate"].is_null());
    }
  }
}

TEST_F(PlanningCommandsTest, ArgumentsAreReadAsTheFrontEndSendsThem) {
  std::string team_id = team();
  struct Case {
    const char* command;
    std::string args;
    const char* text_start;
  } cases[] = {
      {"set_project_status", R"({"id":"p","status":"in_progress"})", "invalid args `status`"},
      {"set_project_status", R"({"id":"p","status":"InProgress"})", "invalid args `status`"},
      {"archive_project", R"({"id":"p","archived":"yes"})", "invalid args `archived`"},
      {"set_initiative_projects", R"({"id":"g","projectIds":"p"})", "invalid args `projectIds`"},
      {"run_view", R"({"workspaceId":"w","spec":{}})", "invalid args `teamId`"},
      {"create_cycle", R"({"args":{"teamId":"t","name":null,"startsAt":"soon","endsAt":"later"}})",
       "invalid args `args`"},
      {"log_time", R"({"issueId":"i","minutes":1.5,"note":""})", "invalid args `minutes`"},
      {"set_recurrence_enabled", R"({"id":"r","enabled":1})", "invalid args `enabled`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::uint64_t before = nudges();
    Answer a = call(c.command, c.args);
    EXPECT_EQ(a.kind, Answer::Kind::ShellText) << a.text;
    EXPECT_TRUE(a.text.starts_with(c.text_start)) << a.text;
    EXPECT_EQ(nudges(), before);
  }
  // A cycle as an array in field order, and a task's cycle taken away by leaving the key out.
  auto made = ok("create_cycle", R"({"args":[")" + team_id +
                                     R"(",null,"2024-08-10T00:00:00+02:00","2024-08-24T00:00:00Z"]})");
  EXPECT_EQ(made["startsAt"], "2024-08-09T22:00:00Z");
  EXPECT_EQ(made["daysLeft"], 83);
  std::string issue = task(team_id);
  EXPECT_EQ(ok("set_issue_cycle", R"({"issueId":")" + issue + R"(","cycleId":")" + std::string(made["id"]) +
                                      R"("})")["cycleId"],
            made["id"]);
  EXPECT_TRUE(ok("set_issue_cycle", R"({"issueId":")" + issue + R"("})")["cycleId"].is_null());
}

TEST_F(PlanningCommandsTest, ErrorsCarryTheirCodes) {
  std::string team_id = team();
  std::string cycle = ok("create_cycle", R"({"args":{"teamId":")" + team_id +
                                             R"(","name":"C","startsAt":"2024-07-01T00:00:00Z","endsAt":"2024-07-08T00:00:00Z"}})")["id"];
  struct Case {
    const char* command;
    std::string args;
    const char* error;
  } cases[] = {
      {"delete_team", R"({"id":")" + team_id + R"(","password":"x"})",
       R"({"code":"invalid","message":"Cannot delete the only team in a workspace."})"},
      {"complete_cycle", R"({"id":")" + cycle + R"("})", nullptr},
      {"complete_cycle", R"({"id":")" + cycle + R"("})",
       R"({"code":"conflict","message":"That cycle is already finished."})"},
      {"delete_initiative", R"({"id":"nope"})", R"({"code":"not-found","message":"goal not found"})"},
      {"delete_view", R"({"id":"nope"})", R"({"code":"not-found","message":"view not found"})"},
      {"create_recurrence", R"({"args":{"workspaceId":"w","teamId":"t","templateId":"x","cadence":"Weekly","interval":1}})",
       R"({"code":"invalid","message":"Weekly is not a valid Cadence"})"},
      {"add_team", R"({"workspaceId":")" + workspace_ + R"(","name":"Ops","key":"1ab"})",
       R"({"code":"invalid","message":"A team key has to start with a letter."})"},
      {"log_time", R"({"issueId":"i","minutes":1441,"note":""})",
       R"({"code":"invalid","message":"That's more than a day. Log it in pieces."})"},
      {"delete_sticky", R"({"id":"nope"})", R"({"code":"not-found","message":"sticky not found"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + (" " + c.args));
    std::uint64_t before = nudges();
    Answer a = call(c.command, c.args);
    if (c.error) {
      EXPECT_EQ(a.kind, Answer::Kind::Error);
      EXPECT_EQ(a.text, c.error);
    } else {
      EXPECT_TRUE(a.ok()) << a.text;
    }
    EXPECT_EQ(nudges(), before + 1);
  }
}

TEST_F(PlanningCommandsTest, ATaskTimeIsAnsweredWhole) {
  std::string issue = task(team());
  auto started = ok("toggle_timer", R"({"issueId":")" + issue + R"("})");
  EXPECT_TRUE(started["mineIsRunning"].get<bool>());
  EXPECT_TRUE(started["total"]["running"].get<bool>());
  auto logged = ok("log_time", R"({"issueId":")" + issue + R"(","minutes":1440,"note":"day"})");
  EXPECT_EQ(logged["entries"].size(), 2u);
  EXPECT_EQ(logged["total"]["minutes"], 1440);
  std::string entry = logged["entries"][1]["id"];
  auto kept = ok("delete_time_entry", R"({"id":")" + entry + R"(","issueId":"other"})");
  EXPECT_TRUE(kept["entries"].empty());
  EXPECT_EQ(ok("issue_time", R"({"issueId":")" + issue + R"("})")["entries"].size(), 2u);
}

TEST_F(PlanningCommandsTest, ViewsAreSavedAndRun) {
  std::string team_id = team();
  auto view = ok("create_view", R"({"workspaceId":")" + workspace_ + R"(","teamId":null,"name":"All",)"
                                R"("spec":{"layout":"board","groupBy":"state","sortBy":"title","sortDirection":"descending","filters":[],"showEmptyGroups":true}})");
  EXPECT_EQ(view["groupBy"], "state");
  EXPECT_TRUE(view["teamId"].is_null());
  auto unchanged = ok("update_view", R"({"id":")" + std::string(view["id"]) + R"(","name":null,"spec":null})");
  EXPECT_EQ(unchanged["name"], "All");
  auto groups = ok("run_view", R"({"workspaceId":")" + workspace_ + R"(","teamId":")" + team_id +
                                   R"(","spec":["list","state","manual","ascending",[],true]})");
  ASSERT_TRUE(groups.is_array());
  ASSERT_FALSE(groups.empty());
  EXPECT_TRUE(groups[0].contains("stateKind"));
  EXPECT_EQ(ok("list_views", R"({"workspaceId":")" + workspace_ + R"("})").size(), 1u);
}

TEST_F(PlanningCommandsTest, TheStickyProgramServesItsCommandsByName) {
  auto served = sticky_program_commands();
  for (std::string_view name : {"list_projects", "create_project", "set_issue_project", "save_sticky",
                                "delete_sticky", "sticky_bootstrap", "get_setting", "set_setting"}) {
    EXPECT_NE(std::ranges::find(served, name, &Command::name), served.end()) << name;
  }
  for (const Command& c : served)
    EXPECT_NE(std::ranges::find(kStickyProgramCommandNames, c.name), kStickyProgramCommandNames.end()) << c.name;
  EXPECT_EQ(std::ranges::find(served, std::string_view("new_sticky"), &Command::name), served.end());
  EXPECT_TRUE(CommandRegistry::of(served));
}

}  // namespace
}  // namespace wenlo::commands
