// Insights, recent change sessions and undo through the real frame.
#include <gtest/gtest.h>

#include <set>

#include "commands/command_table.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

using test::Step;
using Kind = Answer::Kind;

class InsightsChangeCommandsTest : public test::BoardHostFixture {
 protected:
  void SetUp() override {
    // The board's store has to exist before start hands it to the host.
    BoardHostFixture::SetUp();
    start(all_commands());
  }
  std::string rename(const std::string& id, const std::string& title) {
    return call("update_issue", R"({"args":{"id":")" + id + R"(","title":")" + title + R"("}})").text;
  }
  // The ids of the task's title changes, newest first.
  std::vector<std::string> title_change_ids(const std::string& issue) {
    // At the host's fixed instant created_at is the same for changes made through it, so the id
    // settles their order.
    return texts("SELECT id FROM activities WHERE issue_id = '" + issue +
                 "' AND payload LIKE '%titleChanged%' ORDER BY created_at DESC, id DESC");
  }
  // Builds the arguments of undo_changes: ids a and b give {"ids":["a","b"]}, and an empty list
  // gives {"ids":[]}. The ids are put in unescaped, so they must hold no quotes or backslashes.
  static std::string ids_json(const std::vector<std::string>& ids) {
    std::string out = R"({"ids":[)";
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? ",\"" : "\"") + ids[i] + "\"";
    return out + "]}";
  }
};

TEST_F(InsightsChangeCommandsTest, InsightsAnswerEveryFigureInItsForm) {
  // A one-day cycle running at the host's instant, 2024-06-01T12:00:00Z.
  exec(R"sql(
    INSERT INTO cycles (id, team_id, number, name, starts_at, ends_at) VALUES
      ('c1', 't1', 3, NULL, '2024-06-01 00:00:00+00:00', '2024-06-02 00:00:00+00:00');
  )sql");
  insert_task("i1", 1, kDoing);
  // The cycle link gives the burndown its scope of 1, and the assignee gives the workload its one
  // person and the names their one entry.
  exec("UPDATE issues SET cycle_id = 'c1', assignee_id = 'u-cai' WHERE id = 'i1'");
  // The cycle has no name of its own, so its number makes "Cycle 3". Day 1 lies twelve hours after
  // the host's instant and is therefore projected, while day 0 is not. An unknown team answers
  // empty figures instead of an error. An empty undo still runs as a job and answers 0, whereas a
  // missing team, a negative limit or a bare string for ids is turned away before one starts.
  const Step steps[] = {
      {"insights", R"({"teamId":"t1"})", Kind::Value,
       R"({"burndown":{"days":[)"
       R"({"day":0,"at":"2024-06-01T00:00:00Z","scope":1,"done":0,"remaining":1,"projected":false},)"
       R"({"day":1,"at":"2024-06-02T00:00:00Z","scope":1,"done":0,"remaining":1,"projected":true}],)"
       R"("startedWith":1,"addedAfterStart":0},"cycleName":"Cycle 3",)"
       R"("pace":{"cycles":[{"cycleId":"c1","name":"Cycle 3","completed":0,"inProgress":true}],"average":0.0,)"
       R"("fromCycles":0,"enough":false},"cycleTime":{"samples":[],"medianHours":0.0,"p90Hours":0.0},)"
       R"("workload":{"people":[{"userId":"u-cai","open":1,"inProgress":1,"overdue":0}],"unowned":0},)"
       R"("names":{"u-cai":"Cai"}})"},
      {"insights", R"({"teamId":"nope"})", Kind::Value,
       R"({"burndown":null,"cycleName":null,"pace":{"cycles":[],"average":0.0,"fromCycles":0,"enough":false},)"
       R"("cycleTime":{"samples":[],"medianHours":0.0,"p90Hours":0.0},"workload":{"people":[],"unowned":0},)"
       R"("names":{}})"},
      {"insights", "{}", Kind::ShellText,
       "invalid args `teamId` for command `insights`: command insights missing required key teamId"},
      {"recent_sessions", R"({"workspaceId":"w1","limit":-1})", Kind::ShellText,
       "invalid args `limit` for command `recent_sessions`: invalid value: integer `-1`, expected u64"},
      {"undo_changes", R"({"ids":"a1"})", Kind::ShellText,
       R"(invalid args `ids` for command `undo_changes`: invalid type: string "a1", expected a sequence)"},
      {"undo_changes", R"({"ids":[]})", Kind::Value, "0"},
  };
  expect_steps(steps);
}

TEST_F(InsightsChangeCommandsTest, TwoRenamesAreOneSessionAndUndoToTheFirstTitle) {
  insert_task("i1", 1);
  ASSERT_NE(rename("i1", "Second"), "");
  ASSERT_NE(rename("i1", "Third"), "");
  json::Value sessions = value_of("recent_sessions", R"({"workspaceId":"w1"})");
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["via"], "app");
  EXPECT_EQ(sessions[0]["reversible"], 2);
  // Both renames come at the host's one instant, so their order is the ids'.
  std::set<std::string> renamed_to = {sessions[0]["entries"][0]["to"], sessions[0]["entries"][1]["to"]};
  EXPECT_EQ(renamed_to, (std::set<std::string>{"Second", "Third"}));

  // The ids are read once and sent twice: first while the changes still hold, then after a further
  // rename.
  auto batch = title_change_ids("i1");
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(call("undo_changes", ids_json(batch)).text, "2");
  // The undo has to go back from "Third" past "Second" to the title the task was inserted with,
  // although both changes carry the same instant and their ids may sort either way.
  EXPECT_EQ(texts("SELECT title FROM issues WHERE id = 'i1'"), std::vector<std::string>{"Task i1"});
  // Renamed again since: the old batch no longer holds and puts nothing back.
  ASSERT_NE(rename("i1", "Mine"), "");
  EXPECT_EQ(call("undo_changes", ids_json(batch)).text, "0");
  EXPECT_EQ(texts("SELECT title FROM issues WHERE id = 'i1'"), std::vector<std::string>{"Mine"});
}

}  // namespace
}  // namespace wenlo::commands
