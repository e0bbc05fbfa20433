/*
 * Covers goals, which the code and tables call initiatives: creating, renaming, linking to
 * projects, counting progress and deleting. Links live in their own table, so the tests compare
 * three views of them: the stored rows, the journalled list and the projects a caller gets to see.
 * These differ on purpose when a list has duplicates or a project is archived.
 */
#include "core/json/value_tree.hpp"
#include "core/records/goals.hpp"

#include <gtest/gtest.h>

#include "core/model/planning.hpp"
#include "core/records/issue_reads.hpp"
#include "core/store/plan_fixture.hpp"
#include "core/records/projects.hpp"

namespace wenlo {
namespace {

class GoalsTest : public test::PlanFixture {
 protected:
  Project project(const std::string& name, const std::string& workspace = kWorkspace) {
    return create_project(store(), NewProject{workspace, name, "", std::nullopt, std::nullopt}).value();
  }
  // Ordered by rowid, so the links come back in the order they were inserted, which the tests
  // compare with the order passed in.
  std::vector<std::string> linked(const std::string& goal) {
    return texts("SELECT project_id FROM initiative_projects WHERE initiative_id = '" + goal + "' ORDER BY rowid");
  }
  // Keeps order and duplicates, as the journalled list does.
  static json::Value array_of(const std::vector<std::string>& ids) {
    json::Value a = json::Value::array();
    for (const std::string& id : ids) a.push_back(id);
    return a;
  }
};

TEST_F(GoalsTest, ANewGoalIsTrimmedPlacedLastAndJournalled) {
  Initiative first = create_initiative(store(), kWorkspace, "  Grow ").value();
  EXPECT_EQ(first.name, "Grow");
  EXPECT_EQ(first.description, "");
  EXPECT_EQ(first.target_date, std::nullopt);
  EXPECT_EQ(first.archived_at, std::nullopt);
  EXPECT_EQ(first.created_at, first.updated_at);
  EXPECT_EQ(first.position, "a0");
  auto entries = journal("initiatives", first.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  EXPECT_EQ(entries[0].fields, without_updated_at(json::to_value(first)));

  // An archived goal keeps its place and leaves the list.
  exec("UPDATE initiatives SET archived_at = '2024-02-01 00:00:00+00:00'");
  Initiative second = create_initiative(store(), kWorkspace, "Ship").value();
  EXPECT_GT(second.position, first.position);
  // Only the second goal is returned, although both rows are still stored.
  auto listed = load_initiatives(store(), kWorkspace).value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(json::to_value(listed[0]), json::to_value(second));

  const std::int64_t before = journal_size();
  // Names are trimmed before the check, so a blank one is refused like an empty one, for creating
  // and renaming alike.
  for (const char* blank : {"", " \t"}) {
    expect_error(create_initiative(store(), kWorkspace, blank).error(), ErrorKind::Invalid, "A goal needs a name.");
    expect_error(rename_initiative(store(), second.id, blank).error(), ErrorKind::Invalid, "A goal needs a name.");
  }
  EXPECT_EQ(create_initiative(store(), "w9", "Lost").error().kind(), ErrorKind::Db);
  EXPECT_EQ(journal_size(), before);
}

TEST_F(GoalsTest, RenamingJournalsTheNameOnlyWhenItChanges) {
  Initiative goal = create_initiative(store(), kWorkspace, "Grow").value();
  Initiative renamed = rename_initiative(store(), goal.id, " Expand ").value();
  EXPECT_EQ(renamed.name, "Expand");
  EXPECT_EQ(last_fields("initiatives", goal.id), json::Value::object({{"name", "Expand"}}));
  // Renaming to the current name still moves updated_at forward but journals nothing: the two
  // entries are the insert and the one real rename.
  Initiative same = rename_initiative(store(), goal.id, "Expand").value();
  EXPECT_GT(same.updated_at, renamed.updated_at);
  EXPECT_EQ(journal("initiatives", goal.id).size(), 2u);

  const std::int64_t before = journal_size();
  expect_error(rename_initiative(store(), "g9", "X").error(), ErrorKind::NotFound, "goal g9");
  expect_error(delete_initiative(store(), "g9").error(), ErrorKind::NotFound, "goal g9");
  expect_error(set_initiative_projects(store(), "g9", {}).error(), ErrorKind::NotFound, "goal g9");
  EXPECT_EQ(journal_size(), before);
}

TEST_F(GoalsTest, AGoalsProjectsBecomeExactlyTheListAndAreJournalledAsPassed) {
  Initiative goal = create_initiative(store(), kWorkspace, "Grow").value();
  Project a = project("A");
  Project b = project("B");
  Project c = project("C");
  struct Case {
    std::vector<std::string> set;
    std::vector<std::string> stored;
    std::vector<std::string> listed;  // live projects, in project order
  };
  // In the first case C is passed twice. The links keep its first occurrence, giving C, A; the
  // listing follows project order, giving A, C; and the journal holds all three ids as passed. The
  // last case shows that an empty list removes the links.
  const Case cases[] = {
      {{c.id, a.id, c.id}, {c.id, a.id}, {"A", "C"}},
      {{b.id}, {b.id}, {"B"}},
      {{}, {}, {}},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(set_initiative_projects(store(), goal.id, k.set));
    EXPECT_EQ(linked(goal.id), k.stored);
    EXPECT_EQ(last_fields("initiatives", goal.id), json::Value::object({{"projects", array_of(k.set)}}));
    std::vector<std::string> names;
    const std::vector<Project> projects = load_initiative_projects(store(), goal.id).value();
    for (const Project& p : projects) names.push_back(p.name);
    EXPECT_EQ(names, k.listed);
  }
  // Archived projects stay linked but are not listed.
  ASSERT_TRUE(set_initiative_projects(store(), goal.id, {a.id, b.id}));
  ASSERT_TRUE(archive_project(store(), a.id, true));
  ASSERT_EQ(load_initiative_projects(store(), goal.id).value().size(), 1u);
  EXPECT_EQ(linked(goal.id).size(), 2u);
  // The picker shows live projects only: saving what it shows keeps the
  // put-away one linked, and the journal carries the whole set.
  ASSERT_TRUE(set_initiative_projects(store(), goal.id, {}));
  EXPECT_EQ(linked(goal.id), std::vector<std::string>{a.id});
  EXPECT_EQ(last_fields("initiatives", goal.id), json::Value::object({{"projects", array_of({a.id})}}));
  ASSERT_TRUE(set_initiative_projects(store(), goal.id, {c.id}));
  // The projects passed in come first, and the archived one that was kept follows them.
  EXPECT_EQ(linked(goal.id), (std::vector<std::string>{c.id, a.id}));
}

TEST_F(GoalsTest, AProjectOfAnotherWorkspaceOrNoneAtAllChangesNothing) {
  add_other_workspace();
  Initiative goal = create_initiative(store(), kWorkspace, "Grow").value();
  Project here = project("Here");
  Project there = project("There", "w2");
  // An existing link makes a half-done replacement visible: had the old links been cleared before
  // the refusal, the list checked at the end would be empty.
  ASSERT_TRUE(set_initiative_projects(store(), goal.id, {here.id}));
  const std::int64_t before = journal_size();
  // The valid project comes first, so the refusal must also hold when only a later entry is at
  // fault.
  expect_refused(set_initiative_projects(store(), goal.id, {here.id, there.id}), ErrorKind::Invalid,
                 "That project is in a different workspace.");
  // A project that does not exist gives a Db error instead, and the existing link survives that
  // too.
  EXPECT_EQ(set_initiative_projects(store(), goal.id, {"p9"}).error().kind(), ErrorKind::Db);
  EXPECT_EQ(linked(goal.id), std::vector<std::string>{here.id});
  EXPECT_EQ(journal_size(), before);
}

TEST_F(GoalsTest, DeletingAGoalKeepsItsProjectsAndTheirTasks) {
  Initiative goal = create_initiative(store(), kWorkspace, "Grow").value();
  Project p = project("A");
  insert_task("i1", 1);
  exec("UPDATE issues SET project_id = '" + p.id + "'");
  ASSERT_TRUE(set_initiative_projects(store(), goal.id, {p.id}));
  ASSERT_TRUE(delete_initiative(store(), goal.id));
  EXPECT_EQ(journal("initiatives", goal.id).back().op, "delete");
  EXPECT_TRUE(load_initiatives(store(), kWorkspace).value().empty());
  // The links go with the goal, while the project and the task's reference to it remain.
  EXPECT_EQ(query_integer("SELECT count(*) FROM initiative_projects"), 0);
  EXPECT_EQ(load_projects(store(), kWorkspace).value().size(), 1u);
  EXPECT_EQ(load_issue(store(), "i1").value().project_id, p.id);
}

TEST_F(GoalsTest, ProgressCountsTheOpenTasksOfEveryLinkedProject) {
  Initiative goal = create_initiative(store(), kWorkspace, "Grow").value();
  Project live = project("Live");
  Project shelved = project("Shelved");
  const char* tasks[][3] = {{"s", kDoing, "live"},
                            {"d", kDone, "live"},
                            {"c", kCanceled, "live"},
                            {"a", kDoing, "live"},
                            {"o", kTodo, "shelved"}};
  std::int64_t n = 0;
  for (const auto& [id, state, which] : tasks) {
    insert_task(id, ++n, state);
    // The comparison goes through std::string because comparing two char pointers would compare
    // addresses and not text.
    exec(std::string("UPDATE issues SET project_id = '") + (which == std::string("live") ? live.id : shelved.id) +
         "' WHERE id = '" + id + "'");
  }
  exec("UPDATE issues SET archived_at = '2024-02-01 00:00:00+00:00' WHERE id = 'a'");
  ASSERT_TRUE(set_initiative_projects(store(), goal.id, {live.id}));
  TaskCounts counts = initiative_progress(store(), goal.id).value();
  // "s", "d" and "c" make up the total, with the archived "a" left out. The canceled "c" counts as
  // done beside "d".
  EXPECT_EQ(counts.total, 3u);
  EXPECT_EQ(counts.done, 2u);
  EXPECT_EQ(counts.in_progress, 1u);
  // A linked archived project still counts.
  ASSERT_TRUE(set_initiative_projects(store(), goal.id, {live.id, shelved.id}));
  ASSERT_TRUE(archive_project(store(), shelved.id, true));
  // The shelved project's one open task, "o", raises the total from 3 to 4.
  EXPECT_EQ(initiative_progress(store(), goal.id).value().total, 4u);
  // An unknown goal gives zero counts here, whereas renaming, deleting or linking one is answered
  // with NotFound.
  EXPECT_EQ(initiative_progress(store(), "g9").value().total, 0u);
}

}  // namespace
}  // namespace wenlo
