/*
 * Exercises projects against the fixture's store: creating, changing, archiving and deleting them,
 * counting their progress, placing tasks in them and linking a folder. The tests act through the
 * record functions and then compare the returned record with rows and journal entries. Where a
 * task's placement is just groundwork it is written with plain SQL, which keeps journal entries
 * and activities of its own out of the later counts. Refused calls are checked twice, by their
 * error and by a journal size taken beforehand, so a refusal that still recorded something would
 * show.
 */
#include "core/json/value_tree.hpp"
#include "core/records/goals.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/projects.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/model/planning.hpp"
#include "core/records/milestones.hpp"
#include "core/store/plan_fixture.hpp"
#include "core/store/settings.hpp"

namespace wenlo {
namespace {

// A failed add or names marks the test as failed but returns a blank value, so the test runs on
// and may report follow-up failures further down; the first one is the one to read.
class ProjectsTest : public test::PlanFixture {
 protected:
  // Goes through create_project, so the project gets its position and its journal entry like a
  // real one. The error text is read only if the check fails, because the streamed part of
  // EXPECT_TRUE is not evaluated otherwise.
  Project add(const std::string& name, const std::string& workspace = kWorkspace) {
    auto p = create_project(store(), NewProject{workspace, name, "", std::nullopt, std::nullopt});
    EXPECT_TRUE(p) << p.error().display();
    return p.value_or(Project{});
  }
  // Keeps the order of the list, so comparing the names also checks the sorting.
  std::vector<std::string> names(const Result<std::vector<Project>>& projects) {
    EXPECT_TRUE(projects);
    std::vector<std::string> out;
    for (const Project& p : projects.value_or(std::vector<Project>{})) out.push_back(p.name);
    return out;
  }
  // Writes the placement straight into the row, leaving its updated time alone. Leaving out the
  // milestone stores NULL, so a call also clears a milestone set earlier. The ids are pasted
  // between quotes as they are and must not contain a quote.
  void put(const std::string& task, const std::string& project, std::optional<std::string> milestone = {}) {
    exec("UPDATE issues SET project_id = '" + project + "', milestone_id = " +
         (milestone ? "'" + *milestone + "'" : std::string("NULL")) + " WHERE id = '" + task + "'");
  }
};

TEST_F(ProjectsTest, ANewProjectIsPlannedLastInItsWorkspaceAndJournalledWhole) {
  // Spaces and a tab around the name are there to be trimmed; the stored name is compared below.
  Project first = add("  Launch \t");
  EXPECT_EQ(first.name, "Launch");
  EXPECT_EQ(first.status, ProjectStatus::Planned);
  EXPECT_EQ(first.description, "");
  EXPECT_EQ(first.lead_id, std::nullopt);
  EXPECT_EQ(first.icon, std::nullopt);
  EXPECT_EQ(first.color, std::nullopt);
  EXPECT_EQ(first.start_date, std::nullopt);
  EXPECT_EQ(first.target_date, std::nullopt);
  EXPECT_EQ(first.created_at, first.updated_at);
  // The first project of a workspace starts at this position. Later ones have to compare greater,
  // as the second project does below.
  EXPECT_EQ(first.position, "a0");
  auto entries = journal("projects", first.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  // The insert entry carries the whole record except its updated time, so that is removed before
  // comparing.
  EXPECT_EQ(entries[0].fields, without_updated_at(json::to_value(first)));
  // The row holds what was answered.
  EXPECT_EQ(json::to_value(load_projects(store(), kWorkspace).value().at(0)), json::to_value(first));

  // Archived, the first still holds its place: the next sorts after it.
  ASSERT_TRUE(archive_project(store(), first.id, true));
  Project second = add("Second");
  EXPECT_GT(second.position, first.position);

  // Taken after both successful creations and the archiving, so the refused creations below must
  // leave it exactly as it is.
  const std::int64_t entries_before = journal_size();
  // An empty name and one of pure whitespace are refused alike, since trimming leaves nothing of
  // either.
  for (const char* blank : {"", " \t\n"}) {
    expect_refused(create_project(store(), NewProject{kWorkspace, blank, "", std::nullopt, std::nullopt}),
                   ErrorKind::Invalid, "A project needs a name.");
  }
  // An unknown workspace is reported as a database error, not as NotFound like an unknown project.
  EXPECT_EQ(create_project(store(), NewProject{"w9", "Lost", "", std::nullopt, std::nullopt}).error().kind(),
            ErrorKind::Db);
  EXPECT_EQ(journal_size(), entries_before);
  // The archived project and the second one; none of the refused creations left a row.
  EXPECT_EQ(query_integer("SELECT count(*) FROM projects"), 2);
}

// The cases share one project and build on each other, so their order matters: "same name" changes
// nothing only because the rename before it already stored "Liftoff" without its spaces.
TEST_F(ProjectsTest, EachFieldChangeJournalsOnlyWhatChanged) {
  Project p = add("Launch");
  struct Case {
    const char* what;
    // Run in the loop, not when the table is built, so that journal and record can be looked at
    // before and after each change.
    std::function<Result<Project>()> change;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"rename", [&] { return rename_project(store(), p.id, " Liftoff "); }, {"name"}},
      {"same name", [&] { return rename_project(store(), p.id, "Liftoff"); }, {}},
      {"description", [&] { return set_project_description(store(), p.id, " as given "); }, {"description"}},
      {"status", [&] { return set_project_status(store(), p.id, ProjectStatus::Paused); }, {"status"}},
      {"same status", [&] { return set_project_status(store(), p.id, ProjectStatus::Paused); }, {}},
      {"archive", [&] { return archive_project(store(), p.id, true); }, {"archivedAt"}},
      {"archive again", [&] { return archive_project(store(), p.id, true); }, {"archivedAt"}},
      {"restore", [&] { return archive_project(store(), p.id, false); }, {"archivedAt"}},
  };
  Project was = p;
  for (const Case& c : cases) {
    const std::size_t before = journal("projects", p.id).size();
    auto changed = c.change();
    ASSERT_TRUE(changed) << c.what << ": " << changed.error().display();
    // The updated time moves on even when the value stays the same and nothing is journalled.
    EXPECT_GT(changed->updated_at, was.updated_at) << c.what;
    // Archiving an archived project stamps a new archive time, which is why this repeat is
    // journalled while a repeated name or status is not. Building a std::string makes this compare
    // the text, not the pointers.
    if (c.what == std::string("archive again")) {
      EXPECT_GT(changed->archived_at, was.archived_at);
    }
    was = *changed;
    auto entries = journal("projects", p.id);
    // An empty field list stands for a change that must add no journal entry.
    if (c.fields.empty()) {
      EXPECT_EQ(entries.size(), before) << c.what;
      continue;
    }
    ASSERT_EQ(entries.size(), before + 1) << c.what;
    std::vector<std::string> keys;
    // Gathers the keys of the newest entry alone; the values are checked on the final record after
    // the loop.
    for (const auto& [key, value] : entries.back().fields.items()) keys.push_back(key);
    EXPECT_EQ(keys, c.fields) << c.what;
  }
  Project now = load_projects(store(), kWorkspace).value().at(0);
  EXPECT_EQ(now.name, "Liftoff");
  // A description keeps its surrounding spaces, unlike a name.
  EXPECT_EQ(now.description, " as given ");
  EXPECT_EQ(now.status, ProjectStatus::Paused);
  EXPECT_EQ(now.archived_at, std::nullopt);

  // Has to be read before the table below, because its calls run while the array is being
  // initialised.
  const std::int64_t entries = journal_size();
  struct Missing {
    const char* what;
    Result<Project> got;
  };
  const Missing missing[] = {
      {"rename", rename_project(store(), "p9", "X")},
      {"description", set_project_description(store(), "p9", "")},
      {"status", set_project_status(store(), "p9", ProjectStatus::Completed)},
      {"archive", archive_project(store(), "p9", true)},
  };
  for (const Missing& m : missing) expect_refused(m.got, ErrorKind::NotFound, "project p9");
  expect_refused(rename_project(store(), p.id, "  "), ErrorKind::Invalid, "A project needs a name.");
  expect_error(delete_project(store(), "p9").error(), ErrorKind::NotFound, "project p9");
  EXPECT_EQ(journal_size(), entries);
}

TEST_F(ProjectsTest, ArchivingMovesAProjectBetweenTheTwoListsAndRestoringKeepsItsPlace) {
  Project a = add("A");
  Project b = add("B");
  Project c = add("C");
  ASSERT_TRUE(archive_project(store(), a.id, true));
  ASSERT_TRUE(archive_project(store(), c.id, true));
  EXPECT_EQ(names(load_projects(store(), kWorkspace)), std::vector<std::string>{"B"});
  // C was archived last and comes first, the reverse of the order in which the two were created.
  EXPECT_EQ(names(load_archived_projects(store(), kWorkspace)), (std::vector<std::string>{"C", "A"}));
  ASSERT_TRUE(archive_project(store(), a.id, false));
  // A returns ahead of B, so archiving did not cost it its position.
  EXPECT_EQ(names(load_projects(store(), kWorkspace)), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(names(load_archived_projects(store(), kWorkspace)), std::vector<std::string>{"C"});
  (void)b;
}

TEST_F(ProjectsTest, DeletingAProjectLeavesItsTasksWithoutProjectOrMilestone) {
  Project p = add("Launch");
  Milestone m = create_milestone(store(), NewMilestone{p.id, "Beta", std::nullopt}).value();
  insert_task("i1", 1);
  insert_task("i2", 2);
  // One task with a milestone and one without, so that both kinds of placement have to be cleared.
  put("i1", p.id, m.id);
  put("i2", p.id);
  ASSERT_TRUE(set_initiative_projects(store(), create_initiative(store(), kWorkspace, "Goal").value().id, {p.id}));
  // Counted once the milestone, the tasks and the initiative are in place, so the difference below
  // comes from the deletion alone.
  const std::int64_t entries = journal_size();

  ASSERT_TRUE(delete_project(store(), p.id));
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE project_id IS NULL AND milestone_id IS NULL"), 2);
  EXPECT_EQ(query_integer("SELECT count(*) FROM milestones"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM initiative_projects"), 0);
  // One entry for the project; none for its tasks, whose updated time stays.
  EXPECT_EQ(journal_size(), entries + 1);
  EXPECT_EQ(journal("projects", p.id).back().op, "delete");
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE updated_at = '2024-01-01 00:00:00+00:00'"), 2);
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), 0);
}

TEST_F(ProjectsTest, ProgressCountsOpenTasksByColumnKind) {
  Project p = add("Launch");
  const char* tasks[][2] = {{"b", kBacklog}, {"u", kTodo}, {"s", kDoing}, {"d", kDone}, {"c", kCanceled}, {"a", kDone}};
  // Gives each task its own number, 1 to 6.
  std::int64_t n = 0;
  for (const auto& [id, state] : tasks) {
    insert_task(id, ++n, state);
    put(id, p.id);
  }
  exec("UPDATE issues SET archived_at = '2024-02-01 00:00:00+00:00' WHERE id = 'a'");
  TaskCounts counts = project_progress(store(), p.id).value();
  // With the archived task "a" left out, five of the six remain. Done reaches two only by counting
  // the canceled "c" beside "d", and "s" is the one in progress.
  EXPECT_EQ(counts.total, 5u);
  EXPECT_EQ(counts.done, 2u);
  EXPECT_EQ(counts.in_progress, 1u);
  // An unknown project yields zero counts, not an error.
  TaskCounts none = project_progress(store(), "p9").value();
  EXPECT_EQ(none.total + none.done + none.in_progress, 0u);
}

TEST_F(ProjectsTest, PuttingATaskIntoAProjectAlwaysTakesItOutOfItsMilestone) {
  Project launch = add("Launch");
  Project other = add("Other");
  Milestone beta = create_milestone(store(), NewMilestone{launch.id, "Beta", std::nullopt}).value();
  insert_task("i1", 1);
  put("i1", launch.id, beta.id);
  using activity::ProjectChanged;
  // Serves twice in the cases: as the JSON null of a cleared field, and as the expected fields
  // where nothing changes.
  const json::Value null;
  struct Case {
    const char* what;
    std::optional<std::string> milestone_before;
    std::optional<std::string> to;
    std::optional<std::string> activity;
    json::Value fields;
  };
  // Choosing the project a task is already in still clears its milestone: the activity then reads
  // Launch to Launch, and the journal names milestoneId alone. Without a milestone the same choice
  // leaves no activity.
  const Case cases[] = {
      {"into another project", beta.id, other.id, text_of(ProjectChanged{"Launch", "Other"}),
       json::Value::object({{"projectId", other.id}, {"milestoneId", null}})},
      {"the same project, with a milestone", beta.id, launch.id, text_of(ProjectChanged{"Launch", "Launch"}),
       json::Value::object({{"milestoneId", null}})},
      {"the same project, without one", std::nullopt, launch.id, std::nullopt, null},
      {"out of any project", std::nullopt, std::nullopt, text_of(ProjectChanged{"Launch", std::nullopt}),
       json::Value::object({{"projectId", null}})},
  };
  for (const Case& c : cases) {
    // Puts the task back into Launch before each case, so no case depends on where the one before
    // left it.
    put("i1", launch.id, c.milestone_before);
    // Points into the case's own string, which outlives the call. No value means taking the task
    // out of its project.
    std::optional<std::string_view> target;
    if (c.to) target = *c.to;
    Issue task = expect_placed(
        c.what, [&] { return set_issue_project(store(), "i1", kBen, target); }, c.activity, c.fields);
    EXPECT_EQ(task.project_id, c.to) << c.what;
    EXPECT_EQ(task.milestone_id, std::nullopt) << c.what;
  }
  // The activities name the person passed to the call as their actor.
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities WHERE actor_id <> 'u-ben'"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM notifications"), 0);
}

TEST_F(ProjectsTest, ATaskTakesOnlyAProjectOfItsOwnWorkspace) {
  // The cases below need the workspace w2 and the task "far", which this test does not create
  // itself.
  add_other_workspace();
  Project here = add("Here");
  Project there = add("There", "w2");
  insert_task("i1", 1);
  // An archived project takes tasks.
  ASSERT_TRUE(archive_project(store(), here.id, true));
  // The history carries the origin of the handle that placed the task.
  ASSERT_TRUE(set_issue_project(store().with_via("assistant"), "i1", kAna, here.id));
  EXPECT_EQ(texts("SELECT via FROM activities WHERE issue_id = 'i1'"), std::vector<std::string>{"assistant"});
  // Read after the one accepted placement, so that the refusals have to leave it unchanged.
  const std::int64_t entries = journal_size();
  struct Case {
    const char* task;
    std::string project;
    ErrorKind kind;
    std::string text;
  };
  // The workspace rule is tried from both sides, a task here with a project there and the reverse,
  // before a missing project and a missing task.
  const Case cases[] = {
      {"i1", there.id, ErrorKind::Invalid, "That project is in a different workspace."},
      {"far", here.id, ErrorKind::Invalid, "That project is in a different workspace."},
      {"i1", "p9", ErrorKind::NotFound, "project p9"},
      {"i9", here.id, ErrorKind::NotFound, "task i9"},
  };
  for (const Case& c : cases) {
    expect_refused(set_issue_project(store(), c.task, kAna, c.project), c.kind, c.text);
  }
  EXPECT_EQ(load_issue(store(), "i1").value().project_id, here.id);
  EXPECT_EQ(load_issue(store(), "far").value().project_id, std::nullopt);
  EXPECT_EQ(journal_size(), entries);
}

TEST_F(ProjectsTest, TheLinkedFolderIsTheProjectsSetting) {
  Project p = add("Launch");
  // No folder set is a success without a value, not an error.
  EXPECT_EQ(load_project_folder(store(), p.id).value(), std::nullopt);
  ASSERT_TRUE(write_project_folder(store(), p.id, " /home/ana/launch "));
  // The path is stored without its surrounding spaces.
  EXPECT_EQ(load_project_folder(store(), p.id).value(), "/home/ana/launch");
  // It goes with its project, and only with its own.
  Project other = add("Other");
  ASSERT_TRUE(write_project_folder(store(), other.id, "/home/ana/other"));
  ASSERT_TRUE(delete_project(store(), p.id));
  EXPECT_EQ(load_project_folder(store(), p.id).value(), std::nullopt);
  // One folder setting is left, that of the other project.
  EXPECT_EQ(query_integer("SELECT count(*) FROM settings WHERE key LIKE 'project.folder.%'"), 1);
  EXPECT_EQ(load_project_folder(store(), other.id).value(), "/home/ana/other");
}

}  // namespace
}  // namespace wenlo
