// A file holding every kind of thing the store keeps, made through the store's
// own operations, stays consistent: SQLite's integrity check passes and no row
// points at a missing one.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/messages/results_tools.hpp"
#include "core/model/activity.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/automation.hpp"
#include "core/model/sticky.hpp"
#include "core/model/view.hpp"
#include "core/model/workspace.hpp"
#include "core/records/activities.hpp"
#include "core/records/attachments.hpp"
#include "core/records/columns.hpp"
#include "core/records/comments.hpp"
#include "core/records/cycles.hpp"
#include "core/records/goals.hpp"
#include "core/records/import.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/milestones.hpp"
#include "core/records/note_attachments.hpp"
#include "core/records/projects.hpp"
#include "core/records/recurrences.hpp"
#include "core/records/rules.hpp"
#include "core/records/teams.hpp"
#include "core/records/templates.hpp"
#include "core/records/time_entries.hpp"
#include "core/records/users.hpp"
#include "core/records/views.hpp"
#include "core/store/store.hpp"
#include "core/records/stickies.hpp"
#include "core/store/store_fixture.hpp"
#include "core/util/random.hpp"

namespace wenlo {
namespace {

// Unwraps a result or ends the test. It throws because a gtest ASSERT cannot be used in a function
// returning a value, and the steps that follow need the record this one made. The label tells
// which step failed.
template <class T>
T ok(Result<T> r, const char* what) {
  EXPECT_TRUE(r) << what << ": " << r.error().display();
  if (!r) throw std::runtime_error(what);
  return std::move(*r);
}

// The same for operations that return no value. Overload resolution picks between the two by the
// type of the result.
void ok(const Status& s, const char* what) {
  EXPECT_TRUE(s) << what << ": " << s.error().display();
  if (!s) throw std::runtime_error(what);
}

// Built on the plain store fixture, so the test makes its own users, workspace and team through
// the store's operations.
class IntegrityTest : public test::StoreFixture {
 protected:
  // Problems SQLite reports: the integrity check's lines other than "ok",
  // then one line per row whose foreign key names nothing.
  std::vector<std::string> problems() {
    std::vector<std::string> out;
    // Declared before the statements, so it is destroyed after them: both run on the connection it
    // guards.
    auto lock = store().lock().value();
    // A sound file yields the single line "ok", which is dropped below, so an empty result means
    // no problem.
    auto check = lock.conn().prepare("SELECT integrity_check FROM pragma_integrity_check").value();
    while (auto row = check.next().value()) {
      std::string line = row->text(0).value();
      if (line != "ok") out.push_back(line);
    }
    // SQLite's integrity check does not look at foreign keys, hence this second query. "table" is
    // a keyword and has to be quoted to be read as a column name.
    auto keys = lock.conn().prepare("SELECT \"table\", rowid, parent FROM pragma_foreign_key_check").value();
    // SQLite gives no rowid for tables made WITHOUT ROWID, and such a row is shown as 0.
    while (auto row = keys.next().value())
      out.push_back(row->text(0).value() + " row " + std::to_string(row->integer(1).value_or(0)) + " -> " +
                    row->text(2).value());
    return out;
  }
};

// Records are made in the order they depend on each other: users and workspace, then the team, its
// tasks, and what hangs on those tasks. The two checks run once at the end, over everything
// together.
TEST_F(IntegrityTest, EveryKindOfRecordLeavesAConsistentFile) {
  const Store& s = store();
  User ana{new_uuid_v4(), "ana@example.com", "Ana", std::nullopt, current_time()};
  User ben{new_uuid_v4(), "ben@example.com", "Ben", std::nullopt, current_time()};
  ok(upsert_user(s, ana), "user");
  ok(upsert_user(s, ben), "second user");
  Workspace ws = ok(create_workspace(s, "Acme", "acme"), "workspace");
  Team team = ok(create_team(s, ws.id, "Engineering", "ENG"), "team");
  ok(add_team_member(s, team.id, ana.id), "member");
  // This added column is where a task is moved later, and it is also the one the rule watches.
  WorkflowState review =
      ok(create_column(s, NewBoardColumn{team.id, "Review", StateKind::Started, "#f80", "", {}}), "column");

  // A seeded board: many tasks, some owned, some with a parent.
  std::vector<Issue> tasks;
  // Of the 60 tasks, 20 belong to Ben (0, 3, ... 57) and 8 have the first task as parent (7, 14,
  // ... 56). Half have an empty description, and the priorities run through 0 to 4, twelve of
  // each.
  for (int i = 0; i < 60; ++i) {
    NewIssue n;
    n.workspace_id = ws.id;
    n.team_id = team.id;
    n.title = "Task " + std::to_string(i);
    n.description = i % 2 ? "Steps: open, click, crash." : "";
    n.creator_id = ana.id;
    n.priority = static_cast<Priority>(i % 5);
    if (i % 3 == 0) n.assignee_id = ben.id;
    // The test for i > 0 keeps front() from being called on an empty vector.
    if (i > 0 && i % 7 == 0) n.parent_id = tasks.front().id;
    tasks.push_back(ok(create_issue(s, n), "task"));
  }
  // References into the vector stay valid because nothing is added to it from here on. They hold
  // the tasks as first filed, so later steps use just their ids.
  const Issue& first = tasks[0];
  const Issue& second = tasks[1];

  Label bug = ok(create_label(s, ws.id, "bug", "#e00"), "tag");
  ok(set_issue_labels(s, second.id, {bug.id}), "tags of a task");
  ok(relate_issues(s, first.id, second.id, RelationKind::Blocks), "link");
  ok(move_issue(s, second.id, ana.id, review.id, std::nullopt, std::nullopt), "move");
  ok(follow_issue(s, second.id, ana.id), "follow");
  ok(add_comment(s, second.id, ben.id, "Seen it too.", std::nullopt), "comment");
  // Made after the move above, so that move does not set it off. What it adds to the file is a
  // rule that names a column and a user.
  ok(create_automation(s, NewAutomation{team.id, "Own it", trigger::MovedTo{review.id}, {}, {action::Assign{ana.id}}}),
     "rule");

  Project project =
      ok(create_project(s, NewProject{ws.id, "Launch", "The first release.", ana.id, std::nullopt}), "project");
  Milestone beta = ok(create_milestone(s, NewMilestone{project.id, "Beta", std::nullopt}), "milestone");
  // The task joins the project first and then a milestone of that same project.
  ok(set_issue_project(s, first.id, ana.id, project.id), "task in project");
  ok(set_issue_milestone(s, first.id, ana.id, beta.id), "task in milestone");
  Initiative goal = ok(create_initiative(s, ws.id, "Grow"), "goal");
  ok(set_initiative_projects(s, goal.id, {project.id}), "goal's projects");

  const Timestamp now = current_time();
  // Runs from one day before now to one day after (86,400 seconds each way), so the present moment
  // lies inside it.
  Cycle cycle = ok(create_cycle(s, CreateCycleArgs{team.id, "Sprint", Timestamp::from_parts(now.seconds() - 86'400, 0),
                                                   Timestamp::from_parts(now.seconds() + 86'400, 0)}),
                   "cycle");
  ok(set_issue_cycle(s, first.id, ana.id, cycle.id), "task in cycle");
  ok(create_view(s, ws.id, ana.id, "Mine", ViewSpec{}, team.id, false), "view");

  IssueTemplate payload;
  payload.title = "Weekly report";
  payload.label_ids = {bug.id};
  Template tmpl = ok(create_template(s, ws.id, team.id, "Report", payload), "template");
  ok(create_issue_from_template(s, tmpl.id, team.id, ana.id), "task from template");
  // The first date is a minute in the past, so the run that follows, given the same now, finds
  // this one due.
  ok(create_recurrence(s, ws.id, team.id, tmpl.id, Cadence::Weekly, 1, Timestamp::from_parts(now.seconds() - 60, 0)),
     "repeating work");
  ok(run_due_recurrences(s, now, ana), "repeating work run");

  ok(log_time(s, first.id, ana.id, 45, "review"), "time entry");
  ok(start_timer(s, second.id, ana.id), "timer");
  // An attachment names its owner by a word and an id, so one is added to a task and one to a
  // project.
  ok(add_attachment(s, "task", first.id, "log.txt", "text/plain", "aGVsbG8="), "attachment");
  ok(add_attachment(s, "project", project.id, "plan.txt", "text/plain", "cGxhbg=="), "project attachment");

  Sticky note;
  note.id = new_uuid_v4();
  note.workspace_id = ws.id;
  note.owner_id = ana.id;
  note.title = "Call the printer";
  note.content = "before Friday";
  note.boxes = "[]";
  note.theme = "yellow";
  // Ties the note to a task, giving the check one more reference to follow.
  note.issue_id = first.id;
  note.created_at = now;
  note.updated_at = now;
  ok(save_sticky(s, note), "sticky");
  // The bytes are filler and not a real picture.
  ok(add_note_image(s, note.id, "shot.png", "image/png", sqlite::Bytes(64, 7)), "picture");
  ok(attach_note(s, first.id, "/home/ana/notes/printer.plm", "Printer"), "note file");

  ImportPreview preview;
  preview.labels = {"Imported"};
  // The values are given by position, so they depend on the order of the fields in ImportRow. A
  // field added or moved there changes what this row means.
  preview.tasks.push_back(ImportRow{"From the old tracker", "", std::nullopt, Priority::High, std::nullopt,
                                    {"Imported"}, "2024-06-01", 3, 2});
  ok(apply_import(s, ws.id, team.id, ana.id, preview, {}), "import");

  // Comes after the task was put in the cycle, so there is a cycle with work in it to finish.
  ok(complete_cycle(s, cycle.id, ana.id), "finished cycle");
  // The last task, number 59 in the loop, has neither owner nor parent and no later step used it.
  // Deleting it just before the check shows whether its history and other rows are left pointing
  // at nothing.
  ok(delete_issue(s, tasks.back().id), "deleted task");

  // Makes sure the journal and the notifications hold rows, so that the final check covers them
  // too.
  EXPECT_GT(query_integer("SELECT count(*) FROM sync_ops"), 0);
  EXPECT_GT(query_integer("SELECT count(*) FROM notifications"), 0);
  // Compared with an empty list and not by size, so a failure prints the problems themselves.
  EXPECT_EQ(problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace wenlo
