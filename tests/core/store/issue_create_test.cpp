/*
 * Exercises the filing of a single task through create_issue: its number, column and place, the
 * history, followers and journal entry written with it, and what the classifier settings and
 * creation rules add. Tests file through the fixture's store and read back with SQL or the store's
 * loaders. Where a task is refused, many also check that the team's counter and the tables are as
 * before. Several loop over cases in one database, and the loops on numbers and settings reset the
 * rows they depend on at the start of each round.
 */
#include "core/json/value_tree.hpp"
#include "core/records/activities.hpp"
#include "core/records/issue_create.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "core/classify/prediction.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/rules.hpp"
#include "core/store/settings.hpp"
#include "core/store/task_fixture.hpp"
#include "core/text/text_document.hpp"
#include "core/util/base64.hpp"

namespace wenlo {
namespace {

class IssueCreateTest : public test::TaskFixture {
 protected:
  // The number the team's next task would get, unless a stored task already has that number or a
  // higher one.
  std::int64_t counter() { return query_integer("SELECT next_issue_number FROM teams WHERE id = 't1'"); }
  // Sorted by name, so expected lists do not depend on the order in which tags were put on.
  std::vector<std::string> label_names(const std::string& issue_id) {
    return texts("SELECT l.name FROM issue_labels il JOIN labels l ON l.id = il.label_id WHERE il.issue_id = '" +
                 issue_id + "' ORDER BY l.name");
  }
};

// Spaces and a tab count as blank. The counter still at 1 shows that no number was used up by the
// refusal.
TEST_F(IssueCreateTest, ABlankTitleIsRefusedBeforeAnythingIsWritten) {
  auto r = create_issue(store(), new_issue(" \t "));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(r.error().message(), "A task needs a title.");
  EXPECT_EQ(counter(), 1);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), 0);
}

TEST_F(IssueCreateTest, NumbersFollowTheCounterAndTheHighestTask) {
  struct Case {
    std::int64_t counter;
    std::int64_t highest;  // 0: the team has no task
    std::int64_t number;
  };
  // The number is the larger of the counter and the highest task plus one. With counter 3 and
  // highest 5 it is 6; with counter 10 and highest 3 it is 10.
  const Case cases[] = {{1, 0, 1}, {7, 0, 7}, {1, 5, 6}, {3, 5, 6}, {10, 3, 10}};
  for (const Case& c : cases) {
    // Both are reset each round, since the task filed in the round before would raise the highest
    // number and the counter.
    exec("DELETE FROM issues; UPDATE teams SET next_issue_number = " + std::to_string(c.counter));
    if (c.highest > 0) insert_task("old", c.highest);
    auto issue = file("numbered");
    EXPECT_EQ(issue.number, c.number) << c.counter << " " << c.highest;
    EXPECT_EQ(counter(), c.number + 1);
  }
  // The highest-numbered task deleted: its number is not handed out again.
  exec("DELETE FROM issues; UPDATE teams SET next_issue_number = 1");
  // After "two" is deleted the highest task is 1, which alone would give 2 again. The counter
  // already stands at 3 and wins.
  file("one");
  Issue two = file("two");
  ASSERT_TRUE(delete_issue(store(), two.id));
  EXPECT_EQ(file("three").number, 3);
}

// Rows from sync or another program can carry the largest number; the next
// one would not fit, and neither would the counter past it.
TEST_F(IssueCreateTest, NumbersRunOutWithAnErrorInsteadOfOverflowing) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t counter;
    std::int64_t highest;  // 0: the team has no task
    std::int64_t number;   // 0: refused
  };
  // The counter must be able to hold the number plus one, so kLargest - 1 is the last that can be
  // given out. A task already at kLargest - 1 is therefore enough for a refusal, as the next
  // number would be kLargest and the counter after it would not fit.
  const Case cases[] = {
      {kLargest - 1, 0, kLargest - 1},
      {kLargest, 0, 0},
      {1, kLargest - 1, 0},
      {1, kLargest, 0},
      {kLargest, kLargest, 0},
  };
  for (const Case& c : cases) {
    exec("DELETE FROM issues; UPDATE teams SET next_issue_number = " + std::to_string(c.counter));
    if (c.highest > 0) insert_task("old", c.highest);
    auto r = create_issue(store(), new_issue("numbered"));
    if (c.number > 0) {
      ASSERT_TRUE(r) << c.counter << " " << c.highest << ": " << r.error().display();
      EXPECT_EQ(r->number, c.number);
      EXPECT_EQ(counter(), c.number + 1);
      continue;
    }
    ASSERT_FALSE(r) << c.counter << " " << c.highest;
    EXPECT_EQ(r.error().kind(), ErrorKind::Invalid);
    EXPECT_EQ(r.error().message(), "This team has used up its task numbers.");
    // A refusal leaves the counter where the case put it, and no row beyond the one inserted for
    // the case.
    EXPECT_EQ(counter(), c.counter);
    EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), c.highest > 0 ? 1 : 0);
  }
}

TEST_F(IssueCreateTest, ANewTaskGoesToTheBottomOfItsColumn) {
  Issue first = file("first");
  EXPECT_EQ(first.state_id, kTodo);
  // The first place in an empty column is "a0", and each later task goes after the last one there.
  EXPECT_EQ(first.position, "a0");
  EXPECT_EQ(file("second").position, "a1");

  // Archived tasks are not counted.
  exec("UPDATE issues SET archived_at = '2024-01-02 00:00:00+00:00'");
  // Both earlier tasks are archived by now, so the column counts as empty and "a0" is given out
  // again although an archived task still has it.
  EXPECT_EQ(file("after archiving").position, "a0");

  auto into_done = new_issue("done already");
  into_done.state_id = kDone;
  Issue done = file(into_done);
  EXPECT_EQ(done.state_id, kDone);
  EXPECT_EQ(done.position, "a0");
  // Filing straight into the done column does not set a completion time.
  EXPECT_FALSE(done.completed_at.has_value());
  EXPECT_EQ(done.updated_at, done.created_at);
}

// Covers a column of another team, a column that does not exist, a team without a usable default,
// and a missing team. None of them may leave a task or use up a number.
TEST_F(IssueCreateTest, ColumnsOffTheBoardOrMissingAreRefused) {
  add_second_team("started");
  struct Case {
    const char* team;
    std::optional<std::string> column;
    ErrorKind kind;
    std::string text;
  };
  // A column that exists in another team gets the same "status" error as one that does not exist.
  // Team t2 has a started column, which is not taken as the default when the caller names none.
  const Case cases[] = {
      {"t1", "s-other", ErrorKind::NotFound, "status"},
      {"t1", "s-gone", ErrorKind::NotFound, "status"},
      {"t2", std::nullopt, ErrorKind::Invalid, "This team has no columns to put a task in."},
      {"no-team", std::nullopt, ErrorKind::NotFound, "team"},
  };
  for (const Case& c : cases) {
    auto n = new_issue("misplaced");
    n.team_id = c.team;
    n.state_id = c.column;
    auto r = create_issue(store(), n);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().kind(), c.kind);
    // A NotFound error is checked by the entity it names and an Invalid one by its message, so the
    // text of a case means one or the other.
    if (c.kind == ErrorKind::NotFound) {
      EXPECT_EQ(r.error().entity(), c.text);
    } else {
      EXPECT_EQ(r.error().message(), c.text);
    }
  }
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), 0);
  EXPECT_EQ(counter(), 1);
}

TEST_F(IssueCreateTest, HistoryFollowersAndTheOwnersUpdate) {
  struct Case {
    std::optional<std::string> owner;
    std::vector<std::string> followers;
    std::vector<std::string> updates;
  };
  // The creator follows in each case and an owner does as well, listed once when they are the same
  // person. An update goes out just when the owner is someone other than the creator.
  const Case cases[] = {
      {std::nullopt, {kAna}, {}},
      {kAna, {kAna}, {}},
      {kBen, {kAna, kBen}, {"u-ben {\"kind\":\"assigned\"}"}},
  };
  // This handle writes to the same store but marks its writes as "assistant", which is why reading
  // through store() below finds them.
  Store assistant = store().with_via("assistant");
  for (const Case& c : cases) {
    auto n = new_issue("owned");
    n.assignee_id = c.owner;
    Issue issue = create_issue(assistant, n).value();
    EXPECT_EQ(issue.via, "assistant");
    EXPECT_EQ(load_followers(store(), issue.id).value(), c.followers);
    EXPECT_EQ(updates(issue.id), c.updates);
    auto activities = load_issue_activities(store(), issue.id).value();
    // Just the creation is recorded; naming an owner while filing adds no second entry.
    ASSERT_EQ(activities.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<activity::Created>(activities[0].kind));
    EXPECT_EQ(activities[0].actor_id, kAna);
    EXPECT_EQ(activities[0].via, "assistant");
  }
}

// The owner is no known user, so the database refuses the task. The counter and all five tables
// being untouched shows that filing is one unit.
TEST_F(IssueCreateTest, AFailedInsertLeavesNothingBehind) {
  auto n = new_issue("owned by nobody");
  n.assignee_id = "nobody";
  auto r = create_issue(store(), n);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Db);
  EXPECT_EQ(counter(), 1);
  for (const char* table : {"issues", "activities", "subscriptions", "notifications", "sync_ops"})
    EXPECT_EQ(query_integer(std::string("SELECT count(*) FROM ") + table), 0) << table;
}

TEST_F(IssueCreateTest, TheJournalEntryCarriesEveryFieldAndTheDescriptionDocument) {
  // Run with and without text because an empty description stores no document and journals none.
  for (const std::string description : {"", "Steps to reproduce: open, save."}) {
    auto n = new_issue("journalled");
    n.description = description;
    n.estimate = 3;
    Issue issue = file(n);
    auto entries = journal("issues", issue.id);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].op, "insert");
    // The journal entry should match the returned task field for field, apart from updatedAt,
    // which it leaves out.
    auto expected = json::to_value(issue);
    expected.erase("updatedAt");
    auto fields = entries[0].fields;
    EXPECT_EQ(fields.contains("descriptionUpdate"), !description.empty());
    if (!description.empty()) {
      // The journalled document is decoded and compared by its text. It is then removed from the
      // copy, since the task's own JSON has no such field.
      auto state = base64_decode(fields["descriptionUpdate"].get<std::string>());
      ASSERT_TRUE(state.has_value());
      EXPECT_EQ(document_text(load_document(*state).value()), description);
      fields.erase("descriptionUpdate");
    }
    EXPECT_EQ(fields, expected);
    // A field without a value is journalled as null and not left out.
    EXPECT_TRUE(fields["parentId"].is_null());
    EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE description_state IS NOT NULL AND id = '" + issue.id +
                            "'"),
              description.empty() ? 0 : 1);
  }
}

TEST_F(IssueCreateTest, TheClassifierFillsWhatTheSettingsAsk) {
  const std::string title = "App crashes when saving a file";
  // What to expect is taken from the classifier itself, so this test checks how its answer is used
  // and not which answer it gives.
  const Prediction p = suggest_priority_and_tag(title, "");
  // Indexed by the numeric value of the suggested tag, so the order here must follow the order of
  // that enum.
  const std::string tag_name[] = {"Bug", "Optimization", "Implementation", "Improvement"};
  const std::string suggested_tag = tag_name[static_cast<int>(p.tag)];
  struct Case {
    const char* auto_priority;  // nullptr: not set
    const char* auto_tag;
    Priority given;
    Priority written;
    bool tagged;
  };
  // A setting counts when its value is exactly "on": neither "On" nor " on" turns it on. A
  // priority given by the caller is kept, and just Priority::None is filled in.
  const Case cases[] = {
      {nullptr, nullptr, Priority::None, Priority::None, false},
      {"on", nullptr, Priority::High, Priority::High, false},
      {"on", "off", Priority::None, p.priority, false},
      {"On", " on", Priority::None, Priority::None, false},
      {nullptr, "on", Priority::None, Priority::None, true},
      {"on", "on", Priority::Low, Priority::Low, true},
  };
  for (const Case& c : cases) {
    // Tags are cleared as well, so one made in an earlier round is not reused, and the table ends
    // with the tag of the last case alone.
    exec("DELETE FROM settings WHERE key IN ('auto_priority', 'auto_tag'); DELETE FROM labels");
    for (auto [key, value] : {std::pair{"auto_priority", c.auto_priority}, std::pair{"auto_tag", c.auto_tag}}) {
      // A null leaves the key out of the table, which is a different case from storing "off".
      if (value) {
        ASSERT_TRUE(write_setting(store(), key, value));
      }
    }
    auto n = new_issue(title);
    n.priority = c.given;
    Issue issue = file(n);
    EXPECT_EQ(issue.priority, c.written);
    EXPECT_EQ(label_names(issue.id),
              c.tagged ? std::vector<std::string>({suggested_tag}) : std::vector<std::string>());
  }
  // The last case asks for a tag, so exactly one row is left, and its colour depends on the class
  // the classifier chose.
  EXPECT_EQ(texts("SELECT color FROM labels"),
            std::vector<std::string>({p.tag == SuggestedTag::Bug ? "#ef4444"
                                      : p.tag == SuggestedTag::Optimization ? "#f2c94c"
                                      : p.tag == SuggestedTag::Implementation ? "#1f6feb"
                                                                               : "#22c55e"}));
}

TEST_F(IssueCreateTest, ASuggestedTagReusesTheWorkspacesTagOfThatName) {
  ASSERT_TRUE(write_setting(store(), "auto_tag", "on"));
  const std::string title = "App crashes when saving a file";
  const std::string names[] = {"bug", "optimization", "implementation", "improvement"};
  // Stored in lower case with spaces around it, for example "  bug ", to show that neither case
  // nor outer spaces keep a tag from being found.
  std::string lower = "  " + names[static_cast<int>(suggest_priority_and_tag(title, "").tag)] + " ";
  exec("INSERT INTO labels (id, workspace_id, name, color) VALUES ('l1', 'w1', '" + lower + "', '#000')");
  Issue issue = file(title);
  EXPECT_EQ(load_issue_label_ids(store(), issue.id).value(), std::vector<std::string>({"l1"}));
  EXPECT_EQ(query_integer("SELECT count(*) FROM labels"), 1);
  // The tag is journalled as an entry of its own after the insert, holding the task's whole list
  // of tags.
  auto labels = journal("issues", issue.id).back();
  EXPECT_EQ(labels.fields, json::parse(R"({"labelIds":["l1"]})").value());

  // A task that carries a tag already gets no other.
  Issue tagged = file("second");
  // Filing already gave this task its suggested tag. Two different classes are tried, so at least
  // one of them differs from the tag it has, and still nothing is added.
  EXPECT_TRUE(apply_suggested_tag(store(), tagged, SuggestedTag::Optimization));
  EXPECT_EQ(load_issue_label_ids(store(), tagged.id).value().size(), 1u);
  EXPECT_TRUE(apply_suggested_tag(store(), tagged, SuggestedTag::Bug));
  EXPECT_EQ(load_issue_label_ids(store(), tagged.id).value().size(), 1u);
}

// The value 9 is outside the known classes and stands for a class added without a tag to go with
// it. It is refused before a tag is made or put on the task.
TEST_F(IssueCreateTest, ATagClassWithoutARowIsRefused) {
  Issue issue = file("untagged");
  auto s = apply_suggested_tag(store(), issue, static_cast<SuggestedTag>(9));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(s.error().message(), "There is no tag for that kind of task.");
  EXPECT_TRUE(load_issue_label_ids(store(), issue.id).value().empty());
  EXPECT_EQ(query_integer("SELECT count(*) FROM labels"), 0);
}

// A tag another writer puts on the task while the suggested tag is made
// stays: the suggested tag is added, never put in place of the task's tags.
TEST_F(IssueCreateTest, ASuggestedTagKeepsATagAddedMeanwhile) {
  Issue issue = file("crash on save");
  // The trigger plays the other writer: when the suggested tag is inserted it puts Customer on the
  // task, between the making of the new tag and its use. Customer is inserted before the trigger
  // exists, so it does not set it off.
  exec("INSERT INTO labels (id, workspace_id, name, color) VALUES ('l-other', 'w1', 'Customer', '#000');"
       "CREATE TEMP TRIGGER meanwhile AFTER INSERT ON labels WHEN NEW.id <> 'l-other' BEGIN "
       "INSERT INTO issue_labels (issue_id, label_id) VALUES ('" + issue.id + "', 'l-other'); END");
  ASSERT_TRUE(apply_suggested_tag(store(), issue, SuggestedTag::Bug));
  EXPECT_EQ(label_names(issue.id), std::vector<std::string>({"Bug", "Customer"}));
  auto bug = texts("SELECT id FROM labels WHERE name = 'Bug'");
  ASSERT_EQ(bug.size(), 1u);
  // The journal must list both tags, because an entry with just the new one would describe a task
  // that had lost Customer.
  auto journalled = journal("issues", issue.id).back().fields["labelIds"];
  std::vector<std::string> ids = journalled.get<std::vector<std::string>>();
  // Sorted because the order of the ids does not matter here. The expected list has the id of Bug
  // first, so that id has to sort before "l-other".
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, std::vector<std::string>({bug[0], "l-other"}));
}

// Two callers with their own origins filing and editing at once: every task
// and every row of its history carries the origin of the handle that wrote it.
TEST_F(IssueCreateTest, EachHandleStampsItsOwnOriginUnderConcurrentWrites) {
  const std::string origins[] = {"app", "assistant"};
  constexpr int kTasksEach = 15;
  std::vector<std::thread> writers;
  for (const std::string& origin : origins) {
    // Each thread owns a copy of its handle and its origin, so neither depends on the loop
    // variable after the loop has moved on.
    writers.emplace_back([this, handle = store().with_via(origin), origin] {
      for (int n = 0; n < kTasksEach; ++n) {
        auto issue = create_issue(handle, new_issue(origin));
        // A failed ASSERT inside the lambda returns from the lambda alone, which ends that
        // thread's work; the counts below then come out short.
        ASSERT_TRUE(issue);
        IssuePatch patch;
        // The new title names the writer, which gives the checks a way to tell whose task it is
        // without trusting the via column they are testing.
        patch.title = origin + " " + std::to_string(n);
        ASSERT_TRUE(update_issue(handle, issue->id, kAna, patch));
      }
    });
  }
  // The writers must be done before anything is counted, and destroying a thread that was not
  // joined would end the program.
  for (std::thread& t : writers) t.join();

  for (const std::string& origin : origins) {
    // The space before the % matches just renamed tasks such as "app 0", so a task whose rename
    // failed is missing from the counts.
    const std::string written_by = "(SELECT id FROM issues WHERE title LIKE '" + origin + " %')";
    EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE id IN " + written_by + " AND via = '" + origin + "'"),
              kTasksEach);
    // Each task has two history rows, its creation and its rename, and both must carry the
    // writer's origin.
    EXPECT_EQ(query_integer("SELECT count(*) FROM activities WHERE issue_id IN " + written_by + " AND via = '" +
                            origin + "'"),
              2 * kTasksEach);
  }
  // The totals, 30 tasks and 60 history rows, rule out extra rows that the counts for each origin
  // would not notice.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), 2 * kTasksEach);
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), 4 * kTasksEach);
}

// The rule runs as part of filing, and the returned task is the state after it: it is in the doing
// column although it was filed into the default one. The move is also the last entry in its
// history, with the column it came from.
TEST_F(IssueCreateTest, TheAnswerShowsWhatTheRulesDid) {
  NewAutomation rule{kTeam, "Start new work", trigger::Created{}, {}, {action::MoveTo{kDoing}}};
  ASSERT_TRUE(create_automation(store(), rule));
  Issue issue = file("ruled");
  EXPECT_EQ(issue.state_id, kDoing);
  EXPECT_EQ(history(issue.id).back(), R"({"kind":"stateChanged","from":"Todo","to":"Doing","from_id":"s-todo"})");
}

}  // namespace
}  // namespace wenlo
