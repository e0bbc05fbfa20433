/*
 * Exercises the step that turns an import preview into stored tasks, and the reader for due-date
 * cells. The tests build an ImportPreview by hand, file it through apply_import or file_import,
 * and then mostly read the tables back with plain SQL, so that counters, places, tags and journal
 * rows are seen as stored. The trace fixture goes further: it flattens one task into lines of
 * text, so an imported task can be compared with one filed through create_issue and
 * set_issue_labels. Tests that import several times build on the rows and tags left by their
 * earlier steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/json/value_tree.hpp"
#include "core/messages/args.hpp"
#include "core/messages/results_tools.hpp"
#include "core/records/import.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/rules.hpp"
#include "core/store/settings.hpp"
#include "core/store/stored_time.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo {
namespace {

// Gives a row a description by default, so a test about a missing one has to clear it. Fields not
// set here keep the defaults of ImportRow.
ImportRow row(const std::string& title, std::vector<std::string> labels = {},
              std::optional<std::string> status = std::nullopt) {
  ImportRow r;
  r.title = title;
  r.description = "From the file";
  r.labels = std::move(labels);
  r.status = std::move(status);
  return r;
}

// Workspace, team and acting user are fixed here, so a test varies just the preview and the status
// map.
class ImportTest : public test::TaskFixture {
 protected:
  // The value is the number of tasks filed. With the default empty map no status has a column, so
  // the rows go to the team's default one.
  Result<std::uint64_t> apply(const ImportPreview& preview, const std::map<std::string, std::string>& statuses = {}) {
    return apply_import(store(), kWorkspace, kTeam, kAna, preview, statuses);
  }
  // "<number> <title> <column>" of every task, in board order within each column.
  std::vector<std::string> tasks() {
    return texts("SELECT number || ' ' || title || ' ' || state_id FROM issues ORDER BY state_id, position");
  }
  // The title goes into the SQL as it is, so it must hold no single quote. Tasks sharing a title
  // would have their tags merged into one list, so titles need to be unique within a test.
  std::vector<std::string> tag_names(const std::string& title) {
    return texts("SELECT l.name FROM issue_labels il JOIN labels l ON l.id = il.label_id JOIN issues i ON "
                 "i.id = il.issue_id WHERE i.title = '" + title + "' ORDER BY l.name");
  }
};

// Tags are made for the sake of rows: the preview lists Bug, but with no row to file the labels
// table stays empty.
TEST_F(ImportTest, NoRowsFilesNothingAndMakesNoTag) {
  ImportPreview preview;
  preview.labels = {"Bug"};
  EXPECT_EQ(apply(preview).value(), 0u);
  EXPECT_EQ(query_integer("SELECT count(*) FROM labels"), 0);
}

// The stored Bug takes in "bug" and "BUG". Of the three spellings of the other tag the first in
// the list, "FEATURE", names the new row, and the later two resolve to it.
TEST_F(ImportTest, TagsDifferingOnlyInCaseAreOneTagAndAStoredOneIsReused) {
  ASSERT_TRUE(create_label(store(), kWorkspace, "Bug", "#f00"));
  ImportPreview preview;
  preview.labels = {"bug", "FEATURE", "BUG", "Feature", "feature"};
  preview.tasks = {row("One", {"BUG", "feature", "unknown"}), row("Two", {"Feature"}), row("Three")};
  ASSERT_EQ(apply(preview).value(), 3u);
  // The #f00 shows that the stored tag was left as it was; the tag made by the import gets
  // #8b8b8b.
  EXPECT_EQ(texts("SELECT name || ' ' || color FROM labels ORDER BY name"),
            (std::vector<std::string>{"Bug #f00", "FEATURE #8b8b8b"}));
  // "unknown" is on the row but not in preview.labels, so it makes no tag and the row is filed
  // without it, with no error.
  EXPECT_EQ(tag_names("One"), (std::vector<std::string>{"Bug", "FEATURE"}));
  EXPECT_EQ(tag_names("Two"), std::vector<std::string>{"FEATURE"});
  EXPECT_TRUE(tag_names("Three").empty());
}

TEST_F(ImportTest, RowsGoToTheirMappedColumnElseTheFirstUnstartedInFileOrder) {
  // A second unstarted column after the first: the first in board order is the default.
  exec("INSERT INTO workflow_states (id, team_id, name, kind, color, position) "
       "VALUES ('s-later', 't1', 'Later', 'unstarted', '#888', 'a9')");
  ImportPreview preview;
  // Ten rows, because "10" sorts before "2" as text: Row10 coming last in its column shows that
  // the places follow file order and not the title.
  for (int i = 1; i <= 10; ++i) preview.tasks.push_back(row("Row" + std::to_string(i)));
  // Indexes count from 0 while the titles count from 1, so this is Row3, and the next two are Row4
  // and Row5.
  preview.tasks[2].status = "In Progress";
  preview.tasks[3].status = "in progress";  // statuses match exactly
  preview.tasks[4].status = "Done";
  ASSERT_EQ(apply(preview, {{"In Progress", kDoing}, {"Done", kDone}}).value(), 10u);
  EXPECT_EQ(tasks(), (std::vector<std::string>{"3 Row3 s-doing", "5 Row5 s-done", "1 Row1 s-todo", "2 Row2 s-todo",
                                               "4 Row4 s-todo", "6 Row6 s-todo", "7 Row7 s-todo", "8 Row8 s-todo",
                                               "9 Row9 s-todo", "10 Row10 s-todo"}));
}

// Goes through three failures on the same store: a bad row, a column that does not exist, and a
// team without a default column. Each stage relies on what the one before it left.
TEST_F(ImportTest, FailuresKeepWhatWasMadeBeforeThem) {
  ImportPreview preview;
  preview.labels = {"Bug"};
  preview.tasks = {row("Kept"), row("   "), row("Never")};
  // Filing stops at the blank title: "Kept" was already stored and stays, and "Never" is not
  // reached.
  auto r = apply(preview);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "A task needs a title.");
  EXPECT_EQ(texts("SELECT title FROM issues"), std::vector<std::string>{"Kept"});

  // The status has a mapping, but to a missing column. That is an error and not a reason to fall
  // back on the default column.
  preview.tasks = {row("Lost", {}, "Gone")};
  r = apply(preview, {{"Gone", "s-missing"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE title = 'Lost'"), 0);

  exec("UPDATE workflow_states SET kind = 'backlog' WHERE id = 's-todo'");
  // "bug" finds the Bug made in the first stage, so just "Fresh" is added and two tags are
  // expected at the end.
  preview.labels = {"bug", "Fresh"};
  preview.tasks = {row("Nowhere")};
  r = apply(preview);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(r.error().message(), "This team has no columns to import into.");
  // The tags were made before the columns were looked at.
  EXPECT_EQ(texts("SELECT name FROM labels ORDER BY name"), (std::vector<std::string>{"Bug", "Fresh"}));
}

// A row the database fails after its task was written is undone whole: its
// task, history and journal entries go, and the rows before it stay as filed.
TEST_F(ImportTest, ARowFailingPartWayIsUndoneWholeAndTheRowsBeforeItKept) {
  // The trigger looks up the title through the new tag row's issue_id, so it can fire only once
  // the task itself is written. That places the failure in the middle of the third row.
  exec("CREATE TRIGGER refuse_tag BEFORE INSERT ON issue_labels "
       "WHEN (SELECT title FROM issues WHERE id = NEW.issue_id) = 'Third' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ImportPreview preview;
  preview.labels = {"Bug"};
  preview.tasks = {row("First", {"bug"}), row("Second"), row("Third", {"bug"}), row("Fourth")};
  // file_import reports the failure together with the number of rows filed before it, whereas the
  // Result from apply_import holds either a count or an error.
  const ImportOutcome outcome = file_import(store(), kWorkspace, kTeam, kAna, preview, {});
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->kind(), ErrorKind::Db);
  EXPECT_EQ(outcome.filed, 2u);
  EXPECT_EQ(texts("SELECT number || ' ' || title FROM issues ORDER BY number"),
            (std::vector<std::string>{"1 First", "2 Second"}));
  EXPECT_EQ(tag_names("First"), std::vector<std::string>{"Bug"});
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), 2);
  // First's insert and its tags, Second's insert.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops WHERE entity = 'issues'"), 3);
  // Numbers 1 and 2 are in use. The 3 taken for "Third" was given back when its row was undone, so
  // the counter stands at 3 again.
  EXPECT_EQ(query_integer("SELECT next_issue_number FROM teams WHERE id = 't1'"), 3);
}

// The rule tags both tasks on creation. "Tagged" then ends with its row's Bug alone, while "Bare",
// having no tags in the file, keeps Triage.
TEST_F(ImportTest, ARowsTagsReplaceThoseARulePutOnAndNoTagsKeepThem) {
  auto urgent = create_label(store(), kWorkspace, "Triage", "#111").value();
  ASSERT_TRUE(create_automation(
      store(), NewAutomation{kTeam, "tag new work", trigger::Created{}, {}, {action::AddLabel{urgent.id}}}));
  ImportPreview preview;
  preview.labels = {"Bug"};
  preview.tasks = {row("Tagged", {"bug"}), row("Bare")};
  ASSERT_EQ(apply(preview).value(), 2u);
  EXPECT_EQ(tag_names("Tagged"), std::vector<std::string>{"Bug"});
  EXPECT_EQ(tag_names("Bare"), std::vector<std::string>{"Triage"});
}

// What filing leaves of one task, without what differs between any two
// filings: ids, number, place and journal clocks.
class ImportTraceTest : public ImportTest {
 protected:
  // Returns the task's own row as the first line, then lines starting with "tag", "history",
  // "follower" and "journal", so a failed comparison shows which part differs.
  std::vector<std::string> trace(const std::string& id) {
    std::string columns;
    // Column names come from the schema, so a column added to issues later is compared without a
    // change here.
    for (const std::string& c : texts("SELECT name FROM pragma_table_info('issues') ORDER BY cid")) {
      if (c == "id" || c == "number" || c == "position") continue;
      // Builds one SQL expression such as 'priority=' || quote(priority) for each column, joined
      // with spaces. quote turns NULL into text; without it a single NULL would make the whole
      // joined line NULL. For description_state just its presence is compared, not its bytes.
      columns += (columns.empty() ? "" : " || ' ' || ") +
                 (c == "description_state" ? "(" + c + " IS NULL)" : "'" + c + "=' || quote(" + c + ")");
    }
    const std::string where = " WHERE issue_id = '" + id + "'";
    std::vector<std::string> out = texts("SELECT " + columns + " FROM issues WHERE id = '" + id + "'");
    auto add = [&](const std::string& what, const std::vector<std::string>& rows) {
      for (const std::string& r : rows) out.push_back(what + " " + r);
    };
    add("tag", texts("SELECT l.name FROM issue_labels il JOIN labels l ON l.id = il.label_id" + where +
                     " ORDER BY l.name"));
    add("history", texts("SELECT actor_id || ' ' || payload || ' ' || via || ' ' || created_at FROM activities" +
                         where + " ORDER BY rowid"));  // written in one instant: by insertion
    add("follower", texts("SELECT user_id || ' ' || created_at FROM subscriptions" + where));
    for (const std::string& entry : texts("SELECT op || ' ' || payload FROM sync_ops WHERE entity_id = '" + id +
                                          "' ORDER BY hlc_wall, hlc_counter")) {
      // The first space ends the op, and everything after it is the JSON payload, which may hold
      // spaces of its own.
      const std::size_t space = entry.find(' ');
      auto ops = json::parse(entry.substr(space + 1));
      EXPECT_TRUE(ops && ops->is_array()) << entry;
      // The expectation above records the failure but does not stop, so the entry is skipped
      // before ops is dereferenced.
      if (!ops || !ops->is_array()) continue;
      json::Value kept = json::Value::array();
      for (const json::Value& op : *ops) {
        const std::string field = op.at("field").get<std::string>();
        // A place depends on the tasks filed before, and a move journals it only when it changed.
        if (field == "position") continue;
        // A field that varies keeps its name with a null in place of its value, so a missing or
        // misplaced field still shows up as a difference.
        const bool varies = field == "id" || field == "number" || field == "descriptionUpdate";
        kept.push_back(json::Value::array({field, varies ? json::Value() : op.at("value")}));
      }
      out.push_back("journal " + entry.substr(0, space) + " " + json::write(kept));
    }
    return out;
  }
  // Must be called while just one task has the title, which here means after the import and before
  // the second filing. It uses EXPECT because a gtest ASSERT cannot be used in a function that
  // returns a value.
  std::string id_of(const std::string& title) {
    auto ids = texts("SELECT id FROM issues WHERE title = '" + title + "'");
    EXPECT_EQ(ids.size(), 1u) << title;
    return ids.empty() ? std::string() : ids.front();
  }
};

// The import files each row exactly as filing the task and then giving it the
// row's tags one by one would: row, tags, history, followers and journal.
TEST_F(ImportTraceTest, AnImportedTaskEqualsTheSameTaskFiledOneByOne) {
  // Both filings go through this handle, so their timestamps are equal and can stay in the
  // comparison.
  const Store clocked = store().with_clock(fixed_clock(read_stored_timestamp("2025-03-01 10:00:00+00:00").value()));
  const auto triage = create_label(store(), kWorkspace, "Triage", "#111").value();
  struct Case {
    const char* name;
    bool auto_priority;
    bool auto_tag;
    bool rule;
    ImportRow row;
  };
  auto full = [](ImportRow r) {
    r.priority = Priority::High;
    r.estimate = 3;
    r.due_date = "2025-04-03";
    r.status = "Doing";
    return r;
  };
  const Case cases[] = {
      {"every field", false, false, false, full(row("Sync drops edits", {"bug", "Docs"}))},
      {"no description", false, false, false, [] { auto r = row("Bare title"); r.description.clear(); return r; }()},
      {"classifier fills the priority", true, false, false, row("App crashes on save")},
      {"suggested tag stays without row tags", false, true, false, row("Crash when opening settings")},
      {"row tags replace the suggested tag", true, true, false, row("Crash on start", {"docs"})},
      {"a rule's changes", false, false, true, row("Ruled task")},
      {"a rule and row tags", false, true, true, full(row("Ruled and tagged", {"bug"}))},
  };
  const std::map<std::string, std::string> statuses{{"Doing", kDoing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings and rules stay in the store from one case to the next, so each round writes both
    // settings and clears the rules first.
    ASSERT_TRUE(write_setting(store(), setting::kAutoPriority, c.auto_priority ? "on" : "off"));
    ASSERT_TRUE(write_setting(store(), setting::kAutoTag, c.auto_tag ? "on" : "off"));
    exec("DELETE FROM automations");
    if (c.rule) {
      ASSERT_TRUE(create_automation(
          store(),
          NewAutomation{
              kTeam, "triage new work", trigger::Created{}, {}, {action::AddLabel{triage.id}, action::MoveTo{kDone}}}));
    }
    ImportPreview preview;
    // Row tags missing from preview.labels would be dropped, so the row's own tags are listed
    // here.
    preview.labels = c.row.labels;
    preview.tasks = {c.row};
    // The import has to come first: it makes the tags that the lookup below finds by name.
    ASSERT_EQ(apply_import(clocked, kWorkspace, kTeam, kAna, preview, statuses).value(), 1u);
    const std::string imported = id_of(c.row.title);

    NewIssue n = new_issue(c.row.title);
    n.description = c.row.description;
    // Repeats by hand what the import does with a status: the mapped column if there is one,
    // otherwise the first unstarted.
    n.state_id = c.row.status ? statuses.at(*c.row.status) : kTodo;
    n.priority = c.row.priority;
    n.estimate = c.row.estimate;
    if (c.row.due_date) n.due_date = read_import_due_date(*c.row.due_date);
    const Issue filed = create_issue(clocked, n).value();
    std::vector<std::string> tag_ids;
    for (const std::string& name : c.row.labels) {
      // Of two tags differing only in case, the import takes the later.
      const std::string same_name = "lower(name) = lower('" + name + "')";
      tag_ids.push_back(texts("SELECT id FROM labels WHERE " + same_name + " ORDER BY name, id").back());
    }
    // Setting an empty list would strip the tags a rule or the classifier put on, which the import
    // leaves alone for a row without tags.
    if (!tag_ids.empty()) {
      ASSERT_TRUE(set_issue_labels(clocked, filed.id, tag_ids));
    }

    const auto want = trace(filed.id);
    // Two empty traces would be equal too, so this makes sure there was something to compare.
    EXPECT_GE(want.size(), 4u);  // a row, its history, a follower and its journal entry at least
    EXPECT_EQ(trace(imported), want);
  }
}

// Numbers follow on from the team's counter and places from each column's
// last task, across batches and with tasks filed in between.
TEST_F(ImportTest, NumbersAndPlacesContinueAcrossBatchesAndEarlierTasks) {
  // Number 7 is taken, so the 1003 rows get 8 to 1010 and the counter ends at 1011. With the old
  // task that makes 1004 different numbers.
  insert_task("i-old", 7);
  ImportPreview preview;
  for (int i = 0; i < 1003; ++i) preview.tasks.push_back(row("Bulk" + std::to_string(i)));
  preview.tasks[1001].status = "Doing";
  ASSERT_EQ(apply(preview, {{"Doing", kDoing}}).value(), 1003u);
  EXPECT_EQ(query_integer("SELECT min(number) FROM issues WHERE title LIKE 'Bulk%'"), 8);
  EXPECT_EQ(query_integer("SELECT max(number) FROM issues"), 1010);
  EXPECT_EQ(query_integer("SELECT count(DISTINCT number) FROM issues"), 1004);
  EXPECT_EQ(query_integer("SELECT next_issue_number FROM teams WHERE id = 't1'"), 1011);
  // Board order within the first column is file order, after the task already there.
  auto order = texts("SELECT title FROM issues WHERE state_id = 's-todo' ORDER BY position, id");
  // The old task plus 1002 of the 1003 rows, since Bulk1001 went to the other column.
  ASSERT_EQ(order.size(), 1003u);
  EXPECT_EQ(order.front(), "Task i-old");
  for (std::size_t i = 1; i < order.size(); ++i) {
    // order[0] is the old task, so order[1] is Bulk0 and order[1001] is Bulk1000. From there on
    // the row that went elsewhere is skipped: order[1002] is Bulk1002.
    const std::size_t row_index = i - 1 + (i - 1 >= 1001 ? 1 : 0);
    ASSERT_EQ(order[i], "Bulk" + std::to_string(row_index)) << i;
  }
  EXPECT_EQ(texts("SELECT title FROM issues WHERE state_id = 's-doing'"), std::vector<std::string>{"Bulk1001"});
}

// A date without a time becomes noon UTC, and a time with an offset is converted, so 09:30+02:00
// becomes 07:30Z. "31/02/2025" fails both ways round, having neither a 31 February nor a 31st
// month, and text after a date refuses the whole cell.
TEST(ImportDueDate, ReadsDayFirstThenMonthFirstAndInstantsWithOffsets) {
  struct Case {
    const char* cell;
    const char* want;  // RFC 3339 in UTC, or nullptr for no date
  };
  const Case cases[] = {
      {"03/04/2025", "2025-04-03T12:00:00Z"},
      {"12/25/2025", "2025-12-25T12:00:00Z"},  // no 25th month: month first
      {"3/4/2025", "2025-04-03T12:00:00Z"},
      {" 2025-04-03 ", "2025-04-03T12:00:00Z"},
      {"2025-04-03T09:30:00+02:00", "2025-04-03T07:30:00Z"},
      {"2025-04-03t09:30:00Z", "2025-04-03T09:30:00Z"},
      {"2025-04-03 09:30:00-01:00", "2025-04-03T10:30:00Z"},
      {"3 Apr 2025", "2025-04-03T12:00:00Z"},
      {"3 april 2025", "2025-04-03T12:00:00Z"},
      {"Apr 3, 2025", "2025-04-03T12:00:00Z"},
      {"September 30, 2025", "2025-09-30T12:00:00Z"},
      {"31/02/2025", nullptr},
      {"13/13/2025", nullptr},
      {"next week", nullptr},
      {"2025-04-03 extra", nullptr},
      {"   ", nullptr},
  };
  for (const Case& c : cases) {
    auto t = read_import_due_date(c.cell);
    if (!c.want) {
      // The streamed part runs just when the expectation fails, which is when t holds a value to
      // print.
      EXPECT_FALSE(t) << c.cell << " read as " << t->to_text();
      continue;
    }
    ASSERT_TRUE(t) << c.cell;
    EXPECT_EQ(t->to_text(), c.want) << c.cell;
  }
}

}  // namespace
}  // namespace wenlo
