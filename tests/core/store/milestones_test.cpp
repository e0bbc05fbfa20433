/*
 * Covers the life of a milestone: creation within a project, placing tasks in it, counting their
 * progress and deleting it. Two projects are made before each test, so that ordering within one
 * project and refusals across projects can both be tried. Successful changes are compared with the
 * journal, and with the task's history where a task is involved. Refused calls must leave the
 * journal at its earlier length.
 */
#include "core/json/value_tree.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/milestones.hpp"

#include <gtest/gtest.h>

#include "core/model/planning.hpp"
#include "core/store/plan_fixture.hpp"
#include "core/records/projects.hpp"

namespace wenlo {
namespace {

class MilestonesTest : public test::PlanFixture {
 protected:
  void SetUp() override {
    PlanFixture::SetUp();
    launch_ = create_project(store(), NewProject{kWorkspace, "Launch", "", std::nullopt, std::nullopt}).value();
    other_ = create_project(store(), NewProject{kWorkspace, "Other", "", std::nullopt, std::nullopt}).value();
  }
  // A failed creation is reported and gives an empty milestone, so the test goes on without
  // reading a value that is not there.
  Milestone add(const std::string& name, const std::string& project) {
    auto m = create_milestone(store(), NewMilestone{project, name, std::nullopt});
    EXPECT_TRUE(m) << m.error().display();
    return m.value_or(Milestone{});
  }
  Project launch_, other_;
};

TEST_F(MilestonesTest, ANewMilestoneIsOpenLastInItsProjectAndJournalled) {
  Milestone beta = add(" Beta ", launch_.id);
  EXPECT_EQ(beta.name, "Beta");
  EXPECT_EQ(beta.description, "");
  EXPECT_EQ(beta.completed_at, std::nullopt);
  EXPECT_EQ(beta.position, "a0");
  auto entries = journal("milestones", beta.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  EXPECT_EQ(entries[0].fields, json::to_value(beta));
  // The workspace of the entry is the project's.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops WHERE entity = 'milestones' AND workspace_id = 'w1'"), 1);

  Timestamp target = at("2024-06-30T00:00:00Z");
  Milestone ga = create_milestone(store(), NewMilestone{launch_.id, "GA", target}).value();
  // A new milestone goes after the last one of its project. Positions are counted per project, so
  // the first in the other project starts at a0 again, although this one already has two.
  EXPECT_GT(ga.position, beta.position);
  EXPECT_EQ(ga.target_date, target);
  EXPECT_EQ(add("First", other_.id).position, "a0");
  std::vector<std::string> names;
  const std::vector<Milestone> milestones = load_milestones(store(), launch_.id).value();
  for (const Milestone& m : milestones) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Beta", "GA"}));
  // Comparing the JSON forms checks the stored milestone as a whole, target date included.
  EXPECT_EQ(json::to_value(load_milestones(store(), launch_.id).value().at(1)), json::to_value(ga));

  const std::int64_t before = journal_size();
  struct Case {
    std::string project;
    const char* name;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {launch_.id, " \t", ErrorKind::Invalid, "A milestone needs a name."},
      {"p9", "Beta", ErrorKind::NotFound, "project p9"},
  };
  for (const Case& c : cases) {
    expect_refused(create_milestone(store(), NewMilestone{c.project, c.name, std::nullopt}), c.kind, c.text);
  }
  EXPECT_EQ(journal_size(), before);
  // The three are Beta, GA and First; neither refused call left a row.
  EXPECT_EQ(query_integer("SELECT count(*) FROM milestones"), 3);
}

TEST_F(MilestonesTest, DeletingAMilestoneLeavesItsTasksInTheProject) {
  Milestone beta = add("Beta", launch_.id);
  insert_task("i1", 1);
  // No WHERE is needed, since i1 is the only task.
  exec("UPDATE issues SET project_id = '" + launch_.id + "', milestone_id = '" + beta.id + "'");
  const std::int64_t before = journal_size();
  ASSERT_TRUE(delete_milestone(store(), beta.id));
  // The task loses its milestone but gets neither a journal entry nor history for it. The single
  // new entry is the milestone's own delete.
  EXPECT_EQ(journal_size(), before + 1);
  EXPECT_EQ(journal("milestones", beta.id).back().op, "delete");
  Issue task = load_issue(store(), "i1").value();
  EXPECT_EQ(task.project_id, launch_.id);
  EXPECT_EQ(task.milestone_id, std::nullopt);
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), 0);
  expect_error(delete_milestone(store(), beta.id).error(), ErrorKind::NotFound, "milestone " + beta.id);
  EXPECT_EQ(journal_size(), before + 1);
}

TEST_F(MilestonesTest, ATaskTakesOnlyAMilestoneOfItsOwnProject) {
  Milestone beta = add("Beta", launch_.id);
  Milestone ga = add("GA", launch_.id);
  Milestone elsewhere = add("Elsewhere", other_.id);
  insert_task("i1", 1);
  insert_task("loose", 2);
  exec("UPDATE issues SET project_id = '" + launch_.id + "' WHERE id = 'i1'");
  using activity::MilestoneChanged;
  struct Case {
    const char* what;
    std::optional<std::string> to;
    std::optional<std::string> activity;
  };
  // The order matters, as each case starts where the last one ended: none, Beta, Beta again, GA,
  // none. The activity names both the old and the new milestone. Setting the same one again gives
  // no activity and no journal entry, though the updated time still moves.
  const Case cases[] = {
      {"attach", beta.id, text_of(MilestoneChanged{std::nullopt, "Beta"})},
      {"the same again", beta.id, std::nullopt},
      {"another of the project", ga.id, text_of(MilestoneChanged{"Beta", "GA"})},
      {"detach", std::nullopt, text_of(MilestoneChanged{"GA", std::nullopt})},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> target;
    // The view points into the string held by the table, which outlives the call.
    if (c.to) target = *c.to;
    json::Value fields = json::Value::object();
    // Detaching journals milestoneId as an explicit null instead of leaving the field out.
    fields["milestoneId"] = c.to ? json::Value(*c.to) : json::Value();
    Issue task = expect_placed(
        c.what, [&] { return set_issue_milestone(store(), "i1", kBen, target); }, c.activity, fields);
    EXPECT_EQ(task.milestone_id, c.to) << c.what;
    EXPECT_EQ(task.project_id, launch_.id) << c.what;
  }

  const std::int64_t before = journal_size();
  const std::string other_project = "That milestone belongs to a different project. Move the task there first.";
  struct Refused {
    const char* task;
    std::string milestone;
    ErrorKind kind;
    std::string text;
  };
  // The same refusal covers a task in another project and "loose", which has no project at all.
  // Placing a task in a milestone therefore never moves it into that milestone's project.
  const Refused refused[] = {
      {"i1", elsewhere.id, ErrorKind::Invalid, other_project},
      {"loose", beta.id, ErrorKind::Invalid, other_project},
      {"i1", "m9", ErrorKind::NotFound, "milestone m9"},
      {"i9", beta.id, ErrorKind::NotFound, "task i9"},
  };
  for (const Refused& r : refused) {
    expect_refused(set_issue_milestone(store(), r.task, kAna, r.milestone), r.kind, r.text);
  }
  EXPECT_EQ(journal_size(), before);
  EXPECT_EQ(load_issue(store(), "i1").value().milestone_id, std::nullopt);
  EXPECT_EQ(query_integer("SELECT count(*) FROM notifications"), 0);
}

TEST_F(MilestonesTest, ProgressCountsTheMilestonesOpenTasks) {
  Milestone beta = add("Beta", launch_.id);
  // The six tasks differ in column, and two must not count: x stays outside the milestone and a is
  // archived. That leaves u, s, d and c, so the total is 4. Done is 2 because the canceled c
  // counts along with d, and only s is in progress.
  const char* tasks[][2] = {{"u", kTodo}, {"s", kDoing}, {"d", kDone}, {"c", kCanceled}, {"a", kDoing}, {"x", kDone}};
  std::int64_t n = 0;
  for (const auto& [id, state] : tasks) insert_task(id, ++n, state);
  exec("UPDATE issues SET project_id = '" + launch_.id + "', milestone_id = '" + beta.id +
       "' WHERE id <> 'x'; "
       "UPDATE issues SET archived_at = '2024-02-01 00:00:00+00:00' WHERE id = 'a'");
  TaskCounts counts = milestone_progress(store(), beta.id).value();
  EXPECT_EQ(counts.total, 4u);
  EXPECT_EQ(counts.done, 2u);
  EXPECT_EQ(counts.in_progress, 1u);
  // An unknown milestone gives zero counts rather than an error.
  EXPECT_EQ(milestone_progress(store(), "m9").value().total, 0u);
}

}  // namespace
}  // namespace wenlo
