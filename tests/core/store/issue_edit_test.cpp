/*
 * These tests pin down how a task is edited, moved and deleted in the store, and what each change
 * leaves behind. Two plain tests check the pure functions that compare two task values and work
 * out a completion time. The rest share a fixture that files one task, changes it through
 * update_issue, move_issue or delete_issue, then reads back the row, the activity history, the
 * notifications and the change journal. Edits and moves are covered separately because they differ
 * in effect: moving a task to another column notifies its followers, while setting the same column
 * through a patch does not.
 */
#include "core/records/activities.hpp"
#include "core/records/comments.hpp"
#include "core/records/issue_edit.hpp"

#include <gtest/gtest.h>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/task_fixture.hpp"
#include "core/text/text_document.hpp"
#include "core/util/base64.hpp"

namespace wenlo {
namespace {

// Seconds count from the Unix epoch, so at(0) is the "1970-01-01T00:00:00Z" expected in the due
// date case below.
Timestamp at(std::int64_t seconds) { return Timestamp::from_parts(seconds, 0); }

TEST(IssueChangeActivities, OneActivityPerDifferenceInTimelineOrder) {
  Issue base;
  base.title = "Old";
  base.state_id = "s-todo";
  const StateNames names = {{"s-todo", "Todo"}, {"s-done", "Done"}};
  // Each call edits a fresh copy of base, so cases cannot affect one another. The result is
  // compared as JSON text, which also fixes the key order and wording of every activity.
  auto changed = [&](auto edit) {
    Issue after = base;
    edit(after);
    std::vector<std::string> out;
    for (const auto& a : issue_change_activities(base, after, names)) out.push_back(json::to_text(a));
    return out;
  };
  struct Case {
    const char* what;
    std::vector<std::string> got;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"nothing", changed([](Issue&) {}), {}},
      {"untracked fields",
       changed([](Issue& i) {
         // These fields may change without leaving an activity, so a difference in all six still
         // gives an empty list.
         i.project_id = "p";
         i.start_date = at(1);
         i.description = "d";
         i.position = "b0";
         i.completed_at = at(2);
         i.cycle_id = "c";
       }),
       {}},
      {"column to a known name", changed([](Issue& i) { i.state_id = "s-done"; }),
       {R"({"kind":"stateChanged","from":"Todo","to":"Done","from_id":"s-todo"})"}},
      {"column to an unknown id", changed([](Issue& i) { i.state_id = "s-gone"; }),
       {R"({"kind":"stateChanged","from":"Todo","to":"s-gone","from_id":"s-todo"})"}},
      {"all in order",
       changed([](Issue& i) {
         // The assignments run in the reverse of the expected output. The order of the activities
         // must therefore come from issue_change_activities itself, not from the order in which
         // fields were touched.
         i.archived_at = at(5);
         i.parent_id = "p1";
         i.estimate = 3;
         i.due_date = at(0);
         i.assignee_id = "u";
         i.priority = Priority::High;
         i.title = "New";
       }),
       {R"({"kind":"titleChanged","from":"Old","to":"New"})",
        R"({"kind":"priorityChanged","from":"none","to":"high"})", R"({"kind":"assigneeChanged","from":null,"to":"u"})",
        R"({"kind":"dueDateChanged","from":null,"to":"1970-01-01T00:00:00Z"})",
        R"({"kind":"estimateChanged","from":null,"to":3})", R"({"kind":"parentChanged","from":null,"to":"p1"})",
        R"({"kind":"archived"})"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  // Only the step between archived and not archived counts. Going from at(1) to at(2) leaves the
  // task archived, so nothing is reported, while losing the time gives a single Unarchived.
  Issue archived = base;
  archived.archived_at = at(1);
  Issue rearchived = archived;
  rearchived.archived_at = at(2);
  EXPECT_TRUE(issue_change_activities(archived, rearchived, names).empty());
  ASSERT_EQ(issue_change_activities(archived, base, names).size(), 1u);
  EXPECT_TRUE(std::holds_alternative<activity::Unarchived>(issue_change_activities(archived, base, names)[0]));
}

TEST(CompletionTime, FinishedColumnsKeepTheFirstTime) {
  struct Case {
    StateKind kind;
    std::optional<Timestamp> had;
    std::optional<Timestamp> want;
  };
  // With the current time at 9, a completed task without a time gets 9, but one that already had 1
  // keeps 1, and so does a canceled one. Started drops the 1, and Backlog has nothing to drop.
  const Case cases[] = {
      {StateKind::Completed, std::nullopt, at(9)}, {StateKind::Canceled, at(1), at(1)},
      {StateKind::Completed, at(1), at(1)},        {StateKind::Started, at(1), std::nullopt},
      {StateKind::Backlog, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(completion_time(c.kind, c.had, at(9)), c.want);
}

class IssueEditTest : public test::TaskFixture {
 protected:
  void SetUp() override {
    TaskFixture::SetUp();
    add_second_team();
    // A second column of kind 'completed' in the same team lets a test go from one finished column
    // to another and check that the completion time survives.
    exec("INSERT INTO workflow_states (id, team_id, name, kind, color, position) "
         "VALUES ('s-shipped', 't1', 'Shipped', 'completed', '#888', 'a5')");
    // Filing comes last, so every test starts with one "created" entry in the history and one
    // insert in the journal. The entry counts in the tests below build on that.
    task = file("Write the report");
  }
  IssuePatch patch() { return IssuePatch{}; }
  Result<Issue> edit(const IssuePatch& p, const char* actor = kAna) { return update_issue(store(), task.id, actor, p); }
  // The arguments name the neighbours as they will stand: before is the task that ends up ahead of
  // the moved one, after the task that follows it. Leaving one out leaves that side open.
  Result<Issue> move(const std::string& state, std::optional<std::string_view> before = std::nullopt,
                     std::optional<std::string_view> after = std::nullopt, const char* actor = kAna) {
    return move_issue(store(), task.id, actor, state, before, after);
  }
  std::size_t journal_size() { return journal("issues", task.id).size(); }

  Issue task;
};

TEST_F(IssueEditTest, AnEmptyPatchWritesNothing) {
  auto same = edit(patch()).value();
  EXPECT_EQ(same.updated_at, task.updated_at);
  // An empty patch still looks the task up, so an unknown id is an error rather than a silent
  // success.
  auto missing = update_issue(store(), "no-such-task", kAna, patch());
  ASSERT_FALSE(missing);
  EXPECT_STREQ(missing.error().entity(), "task");
}

TEST_F(IssueEditTest, TheSameTitleIsWrittenButRecordsAndJournalsNothing) {
  auto p = patch();
  // The surrounding blanks are trimmed before the comparison, so this counts as the title the task
  // already has.
  p.title = "  Write the report \t";
  auto after = edit(p).value();
  EXPECT_EQ(after.title, "Write the report");
  // A field given in the patch causes a write even if its value is the same, which moves
  // updated_at. The history and the journal depend on real differences and therefore stay as they
  // were.
  EXPECT_GT(after.updated_at, task.updated_at);
  EXPECT_EQ(history(task.id).size(), 1u);  // "created" alone
  EXPECT_EQ(journal_size(), 1u);           // the insert alone
}

TEST_F(IssueEditTest, RefusedEditsChangeNothing) {
  // Builds the chain task, child, grandchild, so the cases below can try to close a loop at a
  // distance of zero, one and two levels.
  Issue child = file(new_issue("child"));
  ASSERT_TRUE(update_issue(store(), child.id, kAna, [&] {
    IssuePatch p;
    p.parent_id = json::Patch<std::string>::set(task.id);
    return p;
  }()));
  Issue grandchild = file("grandchild");
  IssuePatch under_child;
  under_child.parent_id = json::Patch<std::string>::set(child.id);
  ASSERT_TRUE(update_issue(store(), grandchild.id, kAna, under_child));

  struct Case {
    const char* what;
    IssuePatch patch;
    ErrorKind kind;
    std::string text;  // the message, or the entity word of NotFound
  };
  auto with = [](auto edit) {
    IssuePatch p;
    edit(p);
    return p;
  };
  const Case cases[] = {
      {"blank title", with([](IssuePatch& p) { p.title = " \n "; }), ErrorKind::Invalid, "A task needs a title."},
      {"itself as parent", with([&](IssuePatch& p) { p.parent_id = json::Patch<std::string>::set(task.id); }),
       ErrorKind::Invalid, "A task cannot be its own subtask."},
      {"its child as parent", with([&](IssuePatch& p) { p.parent_id = json::Patch<std::string>::set(child.id); }),
       ErrorKind::Invalid, "A task cannot be a subtask of its own subtask."},
      {"its grandchild as parent",
       with([&](IssuePatch& p) { p.parent_id = json::Patch<std::string>::set(grandchild.id); }), ErrorKind::Invalid,
       "A task cannot be a subtask of its own subtask."},
      {"a column of another team", with([](IssuePatch& p) {
         // The title in this patch is valid by itself. Paired with a refused column it must not be
         // stored either, which the title check at the end of the loop confirms: a patch applies
         // as a whole or not at all.
         p.title = "renamed";
         p.state_id = "s-other";
       }),
       ErrorKind::NotFound, "status"},
      {"a column that does not exist", with([](IssuePatch& p) { p.state_id = "s-gone"; }), ErrorKind::NotFound,
       "status"},
      {"an owner who does not exist", with([](IssuePatch& p) {
         // An unknown owner comes back as a Db error, not as NotFound like an unknown column, so
         // the loop checks only its kind and leaves the text empty.
         p.assignee_id = json::Patch<std::string>::set("nobody");
       }),
       ErrorKind::Db, ""},
  };
  for (const Case& c : cases) {
    auto r = edit(c.patch);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind(), c.kind) << c.what;
    if (c.kind == ErrorKind::NotFound) {
      EXPECT_EQ(r.error().entity(), c.text) << c.what;
    } else if (c.kind == ErrorKind::Invalid) {
      EXPECT_EQ(r.error().message(), c.text) << c.what;
    }
    // The row is loaded again from the store, since a refused edit returns no task to look at.
    auto now = load(task.id);
    EXPECT_EQ(now.updated_at, task.updated_at) << c.what;
    EXPECT_EQ(now.title, task.title) << c.what;
  }
  // A parent elsewhere in the tree is fine.
  IssuePatch sibling;
  // The grandchild moves from child up to task. Its new parent is already its ancestor, which is
  // allowed; only a parent found below the task itself would make a loop.
  sibling.parent_id = json::Patch<std::string>::set(task.id);
  EXPECT_TRUE(update_issue(store(), grandchild.id, kAna, sibling));
}

TEST_F(IssueEditTest, OwnerChangesTellTheOwnersAndFollowTheTask) {
  struct Step {
    json::Patch<std::string> owner;
    std::vector<std::string> updates;  // written by this step
  };
  // The steps build on each other: each starts with the owner the previous one left. Handing over
  // from Ben to Cai writes two notifications, the new owner's first, while Ana gets none for her
  // own action.
  const Step steps[] = {
      {json::Patch<std::string>::set(kAna), {}},                                // to oneself: no update
      {json::Patch<std::string>::set(kBen), {"u-ben {\"kind\":\"assigned\"}"}},  // Ana is the actor
      {json::Patch<std::string>::set(kCai), {"u-cai {\"kind\":\"assigned\"}", "u-ben {\"kind\":\"unassigned\"}"}},
      {json::Patch<std::string>::cleared(), {"u-cai {\"kind\":\"unassigned\"}"}},
  };
  std::size_t seen = 0;
  for (const Step& s : steps) {
    IssuePatch p;
    p.assignee_id = s.owner;
    ASSERT_TRUE(edit(p));
    // Notifications pile up over the steps, so rowid order keeps them as inserted and seen marks
    // where this step's rows begin.
    auto all = texts("SELECT user_id || ' ' || payload FROM notifications ORDER BY rowid");
    EXPECT_EQ(std::vector<std::string>(all.begin() + seen, all.end()), s.updates);
    seen = all.size();
  }
  // Losing ownership keeps the subscription.
  EXPECT_EQ(load_followers(store(), task.id).value(), std::vector<std::string>({kAna, kBen, kCai}));
  EXPECT_EQ(texts("SELECT payload FROM activities WHERE payload LIKE '%assigneeChanged%' ORDER BY created_at"),
            std::vector<std::string>({R"({"kind":"assigneeChanged","from":null,"to":"u-ana"})",
                                      R"({"kind":"assigneeChanged","from":"u-ana","to":"u-ben"})",
                                      R"({"kind":"assigneeChanged","from":"u-ben","to":"u-cai"})",
                                      R"({"kind":"assigneeChanged","from":"u-cai","to":null})"}));
  // The journal holds just the changed field, and clearing it is recorded as an explicit null. A
  // missing key would mean that the owner had not changed.
  auto last = journal("issues", task.id).back();
  EXPECT_EQ(last.fields, json::parse(R"({"assigneeId":null})").value());
}

TEST_F(IssueEditTest, DescriptionsGoThroughTheTextDocument) {
  IssuePatch p;
  p.description = "First draft";
  ASSERT_TRUE(edit(p));
  // One edit journals the description twice: as plain text, and as a base64 update for the text
  // document.
  auto entry = journal("issues", task.id).back();
  EXPECT_EQ(entry.fields["description"], "First draft");
  ASSERT_TRUE(entry.fields.contains("descriptionUpdate"));
  auto update = base64_decode(entry.fields["descriptionUpdate"].get<std::string>());
  ASSERT_TRUE(update.has_value());

  // The journalled update brings a copy seeded from the old text to the new one.
  TextDocument replica = document_from_text("");
  ASSERT_TRUE(apply_text_update(replica, *update));
  EXPECT_EQ(document_text(replica), "First draft");

  p.description = "First draft, revised";
  ASSERT_TRUE(edit(p));
  auto stored = texts("SELECT description FROM issues WHERE id = '" + task.id + "'");
  EXPECT_EQ(stored, std::vector<std::string>({"First draft, revised"}));
  {
    // The braces end the lifetime of the statement and the lock before edit(p) uses the store
    // again below.
    auto lock = store().lock();
    auto st = lock->conn().prepare("SELECT description_state FROM issues WHERE id = ?1");
    (void)st->bind(1, task.id);
    auto bytes = st->first([](const sqlite::Row& r) { return r.blob(0); }).value().value();
    // The text is kept both in the description column and as document bytes in description_state.
    // After an edit the two must read the same.
    EXPECT_EQ(document_text(load_document(bytes).value()), "First draft, revised");
  }
  std::size_t entries = journal_size();
  // Unlike a changed text, a repeated one adds no journal entry.
  ASSERT_TRUE(edit(p));  // the same text again
  EXPECT_EQ(journal_size(), entries);
}

TEST_F(IssueEditTest, TheColumnThroughAnEditKeepsCompletionButTellsNobody) {
  ASSERT_TRUE(follow_issue(store(), task.id, kBen));
  struct Step {
    const char* column;
    bool completed;
    bool same_time_as_before;
  };
  // Done stamps a time, and Shipped and Canceled keep that same time because they count as
  // finished too. Doing clears it.
  const Step steps[] = {
      {kDone, true, false}, {"s-shipped", true, true}, {kCanceled, true, true}, {kDoing, false, false}};
  std::optional<Timestamp> previous;
  for (const Step& s : steps) {
    IssuePatch p;
    p.state_id = s.column;
    auto after = edit(p).value();
    EXPECT_EQ(after.state_id, s.column);
    EXPECT_EQ(after.completed_at.has_value(), s.completed) << s.column;
    // The first step has no earlier time to compare with, and the last expects none, so only the
    // two middle steps check for an unchanged time.
    if (s.same_time_as_before) {
      EXPECT_EQ(after.completed_at, previous) << s.column;
    }
    previous = after.completed_at;
  }
  // Ben follows the task, yet four column changes by patch give him no update. The history still
  // grows to five entries: "created" and one for each step.
  EXPECT_TRUE(updates(task.id).empty());
  auto h = history(task.id);
  ASSERT_EQ(h.size(), 5u);
  EXPECT_EQ(h[1], R"({"kind":"stateChanged","from":"Todo","to":"Done","from_id":"s-todo"})");
}

TEST_F(IssueEditTest, ArchivingAgainRenewsTheTimeQuietly) {
  IssuePatch p;
  p.archived = true;
  auto first = edit(p).value();
  // Archiving a task that is already archived stores a later time but adds no second "archived"
  // entry, in line with the comparison test at the top.
  auto second = edit(p).value();
  ASSERT_TRUE(first.archived_at && second.archived_at);
  EXPECT_GT(*second.archived_at, *first.archived_at);
  p.archived = false;
  EXPECT_FALSE(edit(p).value().archived_at.has_value());
  EXPECT_EQ(history(task.id), std::vector<std::string>({R"({"kind":"created"})", R"({"kind":"archived"})",
                                                        R"({"kind":"unarchived"})"}));
}

TEST_F(IssueEditTest, MovingBetweenColumnsStampsCompletionAndTellsFollowers) {
  ASSERT_TRUE(follow_issue(store(), task.id, kBen));
  struct Step {
    const char* column;
    const char* actor;
    bool completed;
    std::vector<std::string> updates;
  };
  // The actor is left out of the updates: Ben hears of Ana's moves, and Ana hears of Ben's.
  // Reaching Done has its own "completed" kind, whereas Canceled and Doing are reported as
  // "stateChanged" with the column's name.
  const Step steps[] = {
      {kDone, kAna, true, {"u-ben {\"kind\":\"completed\"}"}},
      {kCanceled, kAna, true, {"u-ben {\"kind\":\"stateChanged\",\"to\":\"Canceled\"}"}},
      {kDoing, kBen, false, {"u-ana {\"kind\":\"stateChanged\",\"to\":\"Doing\"}"}},
  };
  for (const Step& s : steps) {
    // Emptying the table before each move means updates() returns this step's rows alone.
    exec("DELETE FROM notifications");
    auto after = move(s.column, std::nullopt, std::nullopt, s.actor).value();
    EXPECT_EQ(after.completed_at.has_value(), s.completed) << s.column;
    EXPECT_EQ(updates(task.id), s.updates) << s.column;
    auto entry = journal("issues", task.id).back();
    EXPECT_EQ(entry.fields["stateId"], s.column);
  }
  // "created" plus one entry for each of the three moves.
  EXPECT_EQ(history(task.id).size(), 4u);
}

TEST_F(IssueEditTest, MovingWithinAColumnPlacesBetweenTheNeighbours) {
  Issue second = file("second");
  Issue third = file("third");
  // Positions are ordered as text. The task was filed ahead of these two, so putting it between
  // "a1" and "a2" is a real change of place.
  ASSERT_EQ(second.position, "a1");
  ASSERT_EQ(third.position, "a2");
  ASSERT_TRUE(follow_issue(store(), task.id, kBen));

  auto moved = move(kTodo, second.id, third.id).value();
  EXPECT_GT(moved.position, second.position);
  EXPECT_LT(moved.position, third.position);
  // Reordering inside a column is not an event: no activity and no update, even with Ben
  // following. The journal carries the new position and leaves out stateId, as the column is the
  // same.
  EXPECT_EQ(history(task.id).size(), 1u);
  EXPECT_TRUE(updates(task.id).empty());
  auto entry = journal("issues", task.id).back();
  EXPECT_EQ(entry.fields, json::parse(R"({"position":")" + moved.position + R"("})").value());

  // A neighbour must be a task of the target column: a missing one or one of
  // another column refuses the move and leaves the task where it was.
  Issue elsewhere = file("elsewhere");
  ASSERT_TRUE(move_issue(store(), elsewhere.id, kAna, kDoing, std::nullopt, std::nullopt));
  struct Refused {
    // These are views into the ids of second and elsewhere, so those tasks must outlive the table.
    std::optional<std::string_view> before, after;
    ErrorKind kind;
  };
  // A neighbour that does not exist is NotFound, one from another column is Invalid. One good
  // neighbour does not make up for a bad one, on either side.
  const Refused refused[] = {
      {"gone", std::nullopt, ErrorKind::NotFound},
      {second.id, "gone", ErrorKind::NotFound},
      {elsewhere.id, std::nullopt, ErrorKind::Invalid},
      {std::nullopt, elsewhere.id, ErrorKind::Invalid},
      {second.id, elsewhere.id, ErrorKind::Invalid},
  };
  for (const Refused& r : refused) {
    auto outcome = move(kTodo, r.before, r.after);
    ASSERT_FALSE(outcome) << r.before.value_or("-") << " " << r.after.value_or("-");
    EXPECT_EQ(outcome.error().kind(), r.kind) << outcome.error().display();
    EXPECT_EQ(load(task.id).position, moved.position);
  }
  EXPECT_EQ(move(kTodo, elsewhere.id).error().display(), "A task can only be placed beside tasks of its new column.");
  // With only a following task given, the new position has no lower neighbour to respect and just
  // has to sort before "a1".
  auto up = move(kTodo, std::nullopt, second.id).value();
  EXPECT_LT(up.position, second.position);

  // The neighbours are swapped here: the one ahead is at "a2" and the one behind at "a1". No
  // position lies between them in that order, so the move is refused.
  auto wrong_order = move(kTodo, third.id, second.id);
  ASSERT_FALSE(wrong_order);
  EXPECT_EQ(wrong_order.error().kind(), ErrorKind::Invalid);
}

TEST_F(IssueEditTest, MovingToAColumnOffTheBoardIsRefused) {
  // A column that does not exist and one outside the task's team get the same answer, and the task
  // stays in its column.
  for (const char* column : {"s-gone", "s-other"}) {
    auto r = move(column);
    ASSERT_FALSE(r) << column;
    EXPECT_EQ(r.error().kind(), ErrorKind::NotFound);
    EXPECT_STREQ(r.error().entity(), "status");
    EXPECT_EQ(load(task.id).state_id, kTodo);
  }
  // The column is valid this time, so the error must name the task.
  auto missing = move_issue(store(), "no-such-task", kAna, kDone, std::nullopt, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_STREQ(missing.error().entity(), "task");
}

TEST_F(IssueEditTest, DeletingLeavesSubtasksWithoutAParent) {
  Issue child = file("child");
  IssuePatch p;
  p.parent_id = json::Patch<std::string>::set(task.id);
  ASSERT_TRUE(update_issue(store(), child.id, kAna, p));
  ASSERT_TRUE(add_comment(store(), task.id, kBen, "hi", std::nullopt));

  ASSERT_TRUE(delete_issue(store(), task.id));
  // The subtask outlives its parent and becomes a top-level task.
  EXPECT_EQ(load(child.id).parent_id, std::nullopt);
  // The journal outlives the row. Its last entry for the task is the delete, which carries no
  // fields.
  auto entries = journal("issues", task.id);
  EXPECT_EQ(entries.back().op, "delete");
  EXPECT_TRUE(entries.back().fields.empty());
  // Counting the whole table is enough, because the comment added above is the only one in this
  // test.
  EXPECT_EQ(query_integer("SELECT count(*) FROM comments"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities WHERE issue_id = '" + task.id + "'"), 0);

  // Deleting twice is an error, not a quiet success.
  auto again = delete_issue(store(), task.id);
  ASSERT_FALSE(again);
  EXPECT_STREQ(again.error().entity(), "task");
}

}  // namespace
}  // namespace wenlo
