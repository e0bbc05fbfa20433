// Projects, milestones, teams and goals: the counts on each, the moves of
// tasks, and the rules a workspace keeps.
#include <gtest/gtest.h>

#include <thread>

#include "core/model/planning.hpp"
#include "core/records/goals.hpp"
#include "core/records/milestones.hpp"
#include "core/records/projects.hpp"
#include "core/records/teams.hpp"
#include "ops/planning_fixture.hpp"
#include "ops/project_ops.hpp"
#include "ops/team_ops.hpp"

namespace wenlo {
namespace {

// Runs the project, milestone, team and goal operations on a real store and checks both what they
// return and what a later read finds. Projects are made through the operation itself, while tasks
// are put in with SQL, one for each kind of column, so the expected counts can be worked out by
// hand. Where the order of events matters, tests take contexts from at(), whose store writes the
// chosen time, so an operation has to be given the store of that context and not the fixture's
// own.
class ProjectTeamOpsTest : public test::PlanningOps {
 protected:
  std::string project(OpsContext& ctx, const std::string& name, const std::string& workspace = kWorkspace) {
    auto made = create_project_with_rollup(ctx, workspace, name);
    // Recorded with EXPECT_, because a function that returns a string cannot use ASSERT_. The test
    // then goes on with an empty id.
    EXPECT_TRUE(made) << made.error().display();
    return made ? made->project.id : "";
  }
  // One task per column kind, one archived done task, all in `project_id`.
  void fill(const std::string& project_id, const std::string& prefix) {
    // The order fixes the ids. With prefix "p", p1 is in the backlog, p2 to do, p3 in progress, p4
    // done, p5 canceled and p6 done. Tests name tasks by these numbers, and the archiving below
    // relies on the sixth being the second done one.
    const char* states[] = {kBacklog, kTodo, kDoing, kDone, kCanceled, kDone};
    int n = 0;
    for (const char* state : states) {
      std::string id = prefix + std::to_string(++n);
      // The number continues from the rows already there: a first fill of an empty table uses 100
      // to 105 and a second 106 to 111, so two fills in one test do not clash.
      insert_task(id, 100 + static_cast<std::int64_t>(count("issues")), state);
      exec("UPDATE issues SET project_id = '" + project_id + "' WHERE id = '" + id + "'");
    }
    archive_task(prefix + "6");
  }
};

TEST_F(ProjectTeamOpsTest, RollupsCountOpenTasksByTheirColumnsKind) {
  OpsContext ctx = context();
  auto fresh = create_project_with_rollup(ctx, kWorkspace, "  Launch  ");
  ASSERT_TRUE(fresh) << fresh.error().display();
  EXPECT_EQ(fresh->project.name, "Launch");
  // A project without tasks reports zeros, not missing fields.
  EXPECT_EQ(json::to_text(fresh->rollup), R"({"total":0,"done":0,"inProgress":0})");
  fill(fresh->project.id, "p");
  auto milestone = create_milestone_with_rollup(ctx, fresh->project.id, "Beta", std::nullopt);
  ASSERT_TRUE(milestone) << milestone.error().display();
  EXPECT_FALSE(milestone->milestone.target_date);
  // p3 is in progress, p5 canceled and p6 archived, so of these three the milestone counts two:
  // one in progress and one done.
  exec("UPDATE issues SET milestone_id = '" + milestone->milestone.id + "' WHERE id IN ('p3', 'p5', 'p6')");

  // Of the six tasks p1 to p5 make the total, p4 and p5 are the done ones and p3 is the one in
  // progress.
  auto projects = list_project_rollups(ctx, kWorkspace);
  ASSERT_TRUE(projects) << projects.error().display();
  ASSERT_EQ(projects->size(), 1u);
  // Backlog and todo count in total only; canceled counts as done; archived nowhere.
  EXPECT_EQ(json::to_text((*projects)[0].rollup), R"({"total":5,"done":2,"inProgress":1})");
  auto milestones = list_milestone_rollups(ctx, fresh->project.id);
  ASSERT_TRUE(milestones) << milestones.error().display();
  ASSERT_EQ(milestones->size(), 1u);
  EXPECT_EQ(json::to_text((*milestones)[0].rollup), R"({"total":2,"done":1,"inProgress":1})");
}

TEST_F(ProjectTeamOpsTest, ArchivingMovesAProjectBetweenTheTwoLists) {
  OpsContext ctx = context();
  std::string first = project(ctx, "First");
  // The two archivings are an hour apart, "First" at 10:00 and "Second" at 11:00, so the order
  // checked below has one right answer.
  OpsContext early = at("2024-06-01T10:00:00Z");
  std::string second = project(early, "Second");
  ASSERT_TRUE(archive_project_with_rollup(early, first, true));
  OpsContext later = at("2024-06-01T11:00:00Z");
  ASSERT_TRUE(archive_project_with_rollup(later, second, true));

  auto archived = list_archived_project_rollups(later, kWorkspace).value();
  ASSERT_EQ(archived.size(), 2u);
  EXPECT_EQ(archived[0].project.id, second);  // the latest archived first
  EXPECT_TRUE(list_project_rollups(later, kWorkspace).value().empty());

  auto restored = archive_project_with_rollup(later, first, false);
  ASSERT_TRUE(restored) << restored.error().display();
  EXPECT_FALSE(restored->project.archived_at);
  // Only "First" is back; "Second" is still archived.
  EXPECT_EQ(list_project_rollups(later, kWorkspace).value().size(), 1u);
  EXPECT_EQ(create_project_with_rollup(later, kWorkspace, "   ").error().display(), "A project needs a name.");
}

TEST_F(ProjectTeamOpsTest, TaskMovesKeepProjectsAndMilestonesApart) {
  OpsContext ctx = context();
  std::string home = project(ctx, "Home");
  // Lies in "w2" while the task lies in the first workspace, which is what the refusal at the end
  // needs.
  std::string away = project(ctx, "Away", "w2");
  auto milestone = create_milestone_with_rollup(ctx, home, "M1", time("2025-03-31T12:00:00Z")).value();
  insert_task("i1", 1);

  ASSERT_TRUE(move_issue_to_project(ctx, "i1", home));
  auto in_milestone = move_issue_to_milestone(ctx, "i1", milestone.milestone.id);
  ASSERT_TRUE(in_milestone) << in_milestone.error().display();
  // Out of the milestone keeps the project; out of the project clears both.
  auto out_of_milestone = move_issue_to_milestone(ctx, "i1", std::nullopt).value();
  EXPECT_EQ(out_of_milestone.project_id, home);
  EXPECT_FALSE(out_of_milestone.milestone_id);
  // Puts the milestone back so that leaving the project has one to clear. Without this it would
  // already be empty and the last check would prove nothing.
  ASSERT_TRUE(move_issue_to_milestone(ctx, "i1", milestone.milestone.id));
  auto out = move_issue_to_project(ctx, "i1", std::nullopt).value();
  EXPECT_FALSE(out.project_id);
  EXPECT_FALSE(out.milestone_id);

  EXPECT_EQ(move_issue_to_project(ctx, "i1", away).error().display(), "That project is in a different workspace.");
  EXPECT_EQ(move_issue_to_project(ctx, "nope", home).error().kind(), ErrorKind::NotFound);
}

TEST_F(ProjectTeamOpsTest, AFolderLinkIsTrimmedAndABlankOneRemoved) {
  OpsContext ctx = context();
  // The test makes no project "p1". The link is a setting whose key ends in the id, and it is
  // stored all the same.
  ASSERT_TRUE(link_project_folder(ctx, "p1", "  /home/me/code  "));
  EXPECT_EQ(setting("project.folder.p1"), "/home/me/code");
  ASSERT_TRUE(link_project_folder(ctx, "p1", "   "));
  // No value at all, as opposed to an empty one.
  EXPECT_EQ(setting("project.folder.p1"), std::nullopt);
}

TEST_F(ProjectTeamOpsTest, AWorkspaceKeepsItsLastTeam) {
  OpsContext ctx = context();
  add_second_team();
  // Asked while two teams exist, so the refusal comes from the unknown id and not from the rule
  // about the last team.
  EXPECT_EQ(delete_team_unless_last(ctx.store, "missing").error().kind(), ErrorKind::NotFound);
  ASSERT_TRUE(delete_team_unless_last(ctx.store, "t2"));
  auto last = delete_team_unless_last(ctx.store, kTeam);
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().display(), "Cannot delete the only team in a workspace.");
  // count() puts its argument straight after FROM, so a WHERE clause can come along with the table
  // name.
  EXPECT_EQ(count("teams WHERE workspace_id = 'w1'"), 1);
}

TEST_F(ProjectTeamOpsTest, TwoDeletionsAtOnceLeaveOneTeam) {
  // Two connections, as two programs on one file would have.
  auto other = open_store_file(path());
  ASSERT_TRUE(other) << other.error().display();
  // Each round has a workspace of its own with two teams, so rounds do not affect each other.
  // Several are run because a bad interleaving need not show the first time.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::string n = std::to_string(round);
    exec("INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('wr" + n + "', 'R', 'r" + n +
         "', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'); "
         "INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES "
         "('ra" + n + "', 'wr" + n + "', 'A', 'AA', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'), "
         "('rb" + n + "', 'wr" + n + "', 'B', 'BB', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
    // Each is written by one thread only and read after both joins, so they need no lock.
    Status a, b;
    std::thread first([&] {
      OpsContext ctx(store());
      a = delete_team_unless_last(ctx.store, "ra" + n);
    });
    std::thread second([&] {
      OpsContext ctx(*other);
      b = delete_team_unless_last(ctx.store, "rb" + n);
    });
    first.join();
    second.join();
    // Exactly one deletion may succeed; which one depends on timing. If counting the teams and
    // deleting were separate steps, both threads could see two teams and leave none.
    EXPECT_NE(a.has_value(), b.has_value());
    EXPECT_EQ(count("teams WHERE workspace_id = 'wr" + n + "'"), 1);
  }
}

TEST_F(ProjectTeamOpsTest, MembershipIsKeptOnceAndLeavingTwiceIsNoError) {
  OpsContext early = at("2024-06-01T10:00:00Z");
  OpsContext later = at("2024-06-01T11:00:00Z");
  ASSERT_TRUE(add_team_member(early.store, kTeam, kBen));
  ASSERT_TRUE(add_team_member(later.store, kTeam, kBen));
  auto members = load_team_members(store(), kTeam).value();
  ASSERT_EQ(members.size(), 1u);
  // Still the time of the first call, so the second add at 11:00 neither made a second row nor
  // replaced the first.
  EXPECT_EQ(members[0].joined_at, time("2024-06-01T10:00:00Z"));
  ASSERT_TRUE(remove_team_member(later.store, kTeam, kBen));
  // Nobody is left to remove, and that counts as success.
  ASSERT_TRUE(remove_team_member(later.store, kTeam, kBen));
  EXPECT_EQ(rename_team(later.store, kTeam, "  ").error().display(), "A team needs a name.");
}

TEST_F(ProjectTeamOpsTest, AGoalCountsArchivedProjectsButListsOnlyLiveOnes) {
  OpsContext ctx = context();
  std::string live = project(ctx, "Live");
  std::string old = project(ctx, "Old");
  fill(live, "a");
  fill(old, "b");
  // Archived only after its tasks are in. The tasks themselves stay unarchived, apart from the one
  // fill() archives.
  ASSERT_TRUE(archive_project_with_rollup(ctx, old, true));
  auto goal = create_initiative(ctx.store, kWorkspace, "  Grow  ");
  ASSERT_TRUE(goal) << goal.error().display();
  EXPECT_EQ(goal->name, "Grow");
  auto empty = create_initiative(ctx.store, kWorkspace, "Empty").value();
  // `live` is given twice on purpose: it must be listed once and its tasks counted once.
  ASSERT_TRUE(set_initiative_projects(ctx.store, goal->id, {old, live, live}));

  auto goals = list_goal_rollups(ctx, kWorkspace).value();
  ASSERT_EQ(goals.size(), 2u);
  EXPECT_EQ(goals[0].project_ids, std::vector<std::string>{live});
  // Each project adds 5 tasks, 2 done and 1 in progress, so two give 10, 4 and 2. The archived
  // project is counted, and the repeated one would have made 15.
  EXPECT_EQ(json::to_text(goals[0].rollup), R"({"total":10,"done":4,"inProgress":2})");
  EXPECT_EQ(goals[1].initiative.id, empty.id);
  EXPECT_TRUE(goals[1].project_ids.empty());
  EXPECT_EQ(json::to_text(goals[1].rollup), R"({"total":0,"done":0,"inProgress":0})");

  // An empty set removes the links that were there.
  ASSERT_TRUE(set_initiative_projects(ctx.store, goal->id, {}));
  EXPECT_TRUE(list_goal_rollups(ctx, kWorkspace).value()[0].project_ids.empty());
}

TEST_F(ProjectTeamOpsTest, AGoalLinksOnlyProjectsOfItsWorkspace) {
  OpsContext ctx = context();
  std::string home = project(ctx, "Home");
  std::string away = project(ctx, "Away", "w2");
  auto goal = create_initiative(ctx.store, kWorkspace, "Grow").value();
  ASSERT_TRUE(set_initiative_projects(ctx.store, goal.id, {home}));
  // The allowed project comes first, so one wrong id further along has to turn down the whole set.
  auto refused = set_initiative_projects(ctx.store, goal.id, {home, away});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "That project is in a different workspace.");
  // Nothing of the refused set was written.
  EXPECT_EQ(list_goal_rollups(ctx, kWorkspace).value()[0].project_ids, std::vector<std::string>{home});
  // Even with nothing to link, the goal itself must exist.
  EXPECT_EQ(set_initiative_projects(ctx.store, "missing", {}).error().kind(), ErrorKind::NotFound);
}

}  // namespace
}  // namespace wenlo
