// Which workspace a call reads, and the tools that show and switch it.
#include <gtest/gtest.h>

#include "core/records/cycles.hpp"
#include "core/records/teams.hpp"
#include "core/store/settings.hpp"
#include "mcp_fixture.hpp"

namespace wenlo::test {
namespace {

// Pins how a call picks its workspace and the exact sentences that explain the pick. A workspace
// chosen with switch_workspace wins while it exists, then the one named by the app's setting, then
// the first by name. The steps inside a test build on one session and one store, so their order
// matters. Later tests cover the refusals, the two listing tools and a machine with no workspace.
// kFollowsApp is also part of longer answers, so rewording it changes several expectations.
constexpr const char* kFollowsApp =
    "The one open in the Wenlo app. This follows the app: switch workspaces there and the next call here reads the "
    "new one.";
constexpr const char* kFirstByName =
    "The app has not said which workspace it has open, so this is the first by name. Open Wenlo to settle it, or "
    "switch_workspace to choose.";

class McpWorkspaces : public McpFixture {
 protected:
  // The result of world() is dropped: it is called so that Home and Work exist before the first
  // test asks for explanation(), which it does ahead of its own use of world().
  void SetUp() override {
    McpFixture::SetUp();
    world();
  }
  void open_in_app(const std::string& id) { write_setting(store(), setting::kActiveWorkspaceId, id).value(); }
  std::string explanation() { return mcp::explain_choice(mcp::choose_workspace(session()).value()); }
};

TEST_F(McpWorkspaces, ACallFollowsTheAppUntilTheSessionChooses) {
  EXPECT_EQ(explanation(), kFollowsApp);
  open_in_app(world().work.id);
  EXPECT_EQ(mcp::choose_workspace(session())->chosen.name, "Work");
  // An id that no workspace has counts as the app not having said: the pick is Home, ahead of Work
  // by name.
  open_in_app("nowhere");
  EXPECT_EQ(mcp::choose_workspace(session())->chosen.name, "Home");
  EXPECT_EQ(explanation(), kFirstByName);

  EXPECT_EQ(answer("switch_workspace", R"({"workspace":" wORK "})"),
            "Now reading Work for the rest of this session. The Wenlo app is unaffected. switch_workspace with "
            "follow_app: true goes back to following the app.");
  open_in_app(world().home.id);
  EXPECT_EQ(mcp::choose_workspace(session())->chosen.name, "Work");
  EXPECT_EQ(explanation(),
            "Chosen with switch_workspace for this session. The app has Home open; switch_workspace with follow_app: "
            "true goes back to that.");
  open_in_app(world().work.id);
  EXPECT_EQ(explanation(),
            "Chosen with switch_workspace for this session \u2014 also the one open in the app, but this session "
            "stays here if the app moves. switch_workspace with follow_app: true follows the app instead.");

  // The chosen workspace goes away: back to the app's, the choice kept for when it returns.
  open_in_app(world().home.id);
  {
    // Changing the id makes the chosen workspace vanish without deleting it. Foreign keys stay off
    // until the id is back, because rows that refer to the old one would otherwise stop the
    // update. The block ends the lock before explanation() reads the store.
    auto lock = store().lock();
    ASSERT_TRUE(lock->conn().execute_batch("PRAGMA foreign_keys = OFF; UPDATE workspaces SET id = 'away' WHERE name = 'Work'"));
  }
  EXPECT_EQ(explanation(),
            std::string("The workspace switch_workspace chose is no longer on this machine, so this has gone back to "
                        "following the app. ") + kFollowsApp);
  {
    auto lock = store().lock();
    ASSERT_TRUE(lock->conn().execute_batch("UPDATE workspaces SET id = '" + world().work.id +
                                           "' WHERE id = 'away'; PRAGMA foreign_keys = ON"));
  }
  // No new switch_workspace call was made: the session kept the id and takes it up again once it
  // matches.
  EXPECT_EQ(mcp::choose_workspace(session())->reason, mcp::ChoiceReason::SessionChoice);

  // follow_app: true wins over a workspace given in the same call.
  EXPECT_EQ(answer("switch_workspace", R"({"follow_app":true,"workspace":"Work"})"),
            "Following the app again: reading Home, which is what Wenlo has open.");
  open_in_app("");
  EXPECT_EQ(answer("switch_workspace", R"({"follow_app":true})"),
            "Following the app again, but it has not said which workspace it has open, so reading Home \u2014 the "
            "first by name.");
}

TEST_F(McpWorkspaces, SwitchingNamesTheWorkspaceOrSaysWhy) {
  create_workspace(store(), "Home office", "office").value();
  create_workspace(store(), "Home", "home-2").value();
  // Blanks and case are ignored, and a full name is tried before part of one: " home " stops at
  // the two called Home, while "o" finds the four names that contain it. A follow_app that is the
  // string "true" does not count. "office" finds one workspace, which is refused for having no
  // teams.
  for (auto [args, said] : std::initializer_list<std::pair<const char*, const char*>>{
           {"{}", "Which workspace? list_workspaces names them."},
           {R"({"follow_app":"true"})", "Which workspace? list_workspaces names them."},
           {R"({"workspace":" home "})",
            "More than one workspace is called \"home\". Use its id instead \u2014 list_workspaces shows them."},
           {R"({"workspace":"o"})", "More than one workspace matches \"o\": Home, Home, Home office, Work. Say which."},
           {R"({"workspace":"Acme"})",
            "There is no workspace called \"Acme\". The workspaces are: Home, Home, Home office, Work."},
           {R"({"workspace":"office"})",
            "Home office has nothing on this machine yet \u2014 no teams, so no board to read. Open it in Wenlo once "
            "so it syncs down, then switch."},
       })
    EXPECT_EQ(refusal("switch_workspace", args), said) << args;
  // None of the refusals above left a choice behind.
  EXPECT_EQ(mcp::choose_workspace(session())->reason, mcp::ChoiceReason::FollowsApp);
  EXPECT_EQ(answer("switch_workspace", R"({"workspace":")" + world().home.id + R"("})"),
            "Now reading Home for the rest of this session. That is also what the app has open, but this session now "
            "stays on it even if the app switches. switch_workspace with follow_app: true goes back to following the "
            "app.");
}

TEST_F(McpWorkspaces, ListWorkspacesCountsAndTags) {
  create_workspace(store(), "alpha", "alpha").value();
  // Names sort by byte, capitals first, so alpha comes after Work; that is also why its id is the
  // last in others.
  EXPECT_EQ(answer("list_workspaces"),
            "3 workspaces on this machine:\n"
            "\nHome\n  3 tasks \u2014 open in the app, this session is reading it\n  id " + world().home.id + "\n"
            "\nWork\n  1 task\n  id " + world().work.id + "\n"
            "\nalpha\n  nothing on this machine yet \u2014 it has not synced down\n  id " +
                mcp::choose_workspace(session())->others.back().id + "\n" +
                "\nReading Home. " + kFollowsApp + "\n");
}

TEST_F(McpWorkspaces, OverviewDescribesTheTeamTheCallWorksIn) {
  auto now = store().now();
  // The cycle runs from three days before now to three days after, which makes it the active one.
  create_cycle(store(), CreateCycleArgs{.team_id = world().product.id,
                                        .name = std::nullopt,
                                        .starts_at = Timestamp::from_parts(now.seconds() - 86400 * 3, 0),
                                        .ends_at = Timestamp::from_parts(now.seconds() + 86400 * 3, 0)})
      .value();
  auto cycle = load_active_cycle(store(), world().product.id, now).value().value();
  std::string span = std::to_string(cycle.starts_at.date().day);
  std::string answer_text = answer("workspace_overview");
  // Only the starting day of the cycle is pinned: head stops right after it and the ending is
  // checked apart, so the way the dates are written in between stays free.
  std::string head = std::string("Workspace: Home\n  ") + kFollowsApp +
                     "\n  Also on this machine: Work. list_workspaces says what is in each; switch_workspace reads "
                     "another.\nTeam: Product (PRD)\n\nColumns, in order:\n  Later \u2014 0 (backlog)\n  To do \u2014 2 "
                     "(unstarted)\n  In progress \u2014 0 (started)\n  Done \u2014 0 (completed)\n  Dropped \u2014 0 "
                     "(canceled)\n\nProjects, to file work into:\n  Website \u2014 1 task\n  Web shop \u2014 0 tasks\n"
                     "\nCurrent cycle: Cycle 1 (" + span;
  EXPECT_EQ(answer_text.substr(0, head.size()), head);
  // Of the 2 open tasks Website holds 1, which leaves 1 in no project.
  EXPECT_TRUE(answer_text.ends_with(")\n\n2 tasks open.\n1 of them is in no project. Pass `project` to create_task so "
                                    "new work does not join them.\n"))
      << answer_text;
}

TEST_F(McpWorkspaces, ToolsNeedAWorkspaceATeamAndTheLocalUser) {
  auto empty = create_workspace(store(), "Empty", "empty").value();
  open_in_app(empty.id);
  // list_projects needs a team and list_workspaces does not, so only the first is refused.
  EXPECT_EQ(refusal("list_projects"),
            "Empty has no teams on this machine yet. If it is shared, open it in Wenlo once so it syncs down.");
  EXPECT_TRUE(answer("list_workspaces").starts_with("3 workspaces on this machine:\n"));
  // Back to Home first, so that the team check passes and the missing user is what refuses.
  open_in_app(world().home.id);
  write_setting(store(), setting::kLocalUserId, "someone-gone").value();
  EXPECT_EQ(refusal("list_notes"), "Open Wenlo once so it knows who you are.");
  EXPECT_EQ(refusal("comment_on_task", R"({"reference":"PRD-1","body":"x"})"),
            "Open Wenlo once so it knows who you are.");
}

TEST(McpEmptyMachine, EveryWorkspaceToolSaysThereIsNone) {
  TempDir dir;
  mcp::McpSession session(open_store_file(dir.file("wenlo.db")).value());
  for (const char* tool : {"list_work", "create_task", "workspace_overview", "list_workspaces", "search_work"}) {
    // The five tools get the same arguments and must give the same answer, so the missing
    // workspace is reported ahead of any complaint about the arguments.
    auto said = mcp::call_tool(session, tool, json::Value::parse(R"({"query":"x"})"));
    ASSERT_FALSE(said) << tool;
    EXPECT_EQ(said.error(), "There is no workspace yet. Open Wenlo once to make one.");
  }
}

}  // namespace
}  // namespace wenlo::test
