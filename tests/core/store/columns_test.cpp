/*
 * Tests the columns of a team's board: the default set, creating, updating, moving and deleting.
 * Columns are ordered by text keys such as "a0" and "a1", and a new or moved column gets a key
 * that sorts between its neighbours. Tests check the board's order, the stored rows and the sync
 * journal together, because a refused call must leave all three as they were and a successful one
 * must journal what changed. Deleting gets the most attention, as it also moves tasks, sets or
 * clears their completion and records which column inherits late arrivals.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/json/value_tree.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/records/issue_reads.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/board_fixture.hpp"
#include "core/records/columns.hpp"
#include "core/store/journal_entries.hpp"
#include "core/store/stored_time.hpp"

namespace wenlo {
namespace {

class ColumnsTest : public test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // A second team with a single column.
    exec(R"sql(
      INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at)
        VALUES ('t2', 'w1', 'Design', 'DES', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO workflow_states (id, team_id, name, kind, color, position)
        VALUES ('s-other', 't2', 'Todo', 'unstarted', '#888', 'a0');
    )sql");
  }

  // Names in the order load_columns gives them, so comparing this list checks both which columns
  // exist and how they are placed.
  std::vector<std::string> board(const std::string& team = kTeam) {
    std::vector<std::string> names;
    auto columns = load_columns(store(), team).value();
    for (const WorkflowState& c : columns) names.push_back(c.name);
    return names;
  }
  std::vector<test::JournalEntry> journal(const std::string& entity, const std::string& id) {
    return test::journal_entries(store(), entity, id);
  }
  // Every journal entry in clock order: "<op> <entity> <id>".
  std::vector<std::string> all_entries() {
    // The wall part of the clock can be equal for entries written close together; the counter then
    // decides.
    return texts("SELECT op || ' ' || entity || ' ' || entity_id FROM sync_ops ORDER BY hlc_wall, hlc_counter");
  }
  // Without `after` the new column goes to the end of the board.
  NewBoardColumn column(const std::string& name, std::optional<std::string> after = std::nullopt) {
    return NewBoardColumn{kTeam, name, StateKind::Started, "#123456", "bolt", std::move(after)};
  }
  // A NotFound error is compared by what was looked for and its id, such as "column nope"; other
  // kinds by their displayed message.
  static void expect_error(const CoreError& e, ErrorKind kind, const std::string& text, const std::string& what) {
    EXPECT_EQ(e.kind(), kind) << what;
    std::string got = kind == ErrorKind::NotFound ? std::string(e.entity()) + " " + e.id() : e.display();
    EXPECT_EQ(got, text) << what;
  }
};

TEST_F(ColumnsTest, DefaultColumnsOfANewTeamAreInsertedUnjournalled) {
  exec(R"sql(INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at)
             VALUES ('t3', 'w1', 'Ops', 'OPS', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'))sql");
  // Just the two ids are filled in; the team's row itself was written above.
  Team team;
  team.id = "t3";
  team.workspace_id = kWorkspace;
  std::vector<WorkflowState> made;
  {
    // The function works on a connection inside the caller's transaction, so the test must commit.
    // The block then gives up the lock before load_columns goes through the store again.
    auto lock = store().lock();
    auto tx = Transaction::begin(lock->conn());
    made = insert_default_columns(lock->conn(), team).value();
    ASSERT_TRUE(tx->commit());
  }
  auto loaded = load_columns(store(), "t3").value();
  ASSERT_EQ(loaded.size(), 5u);
  struct Want {
    const char* name;
    StateKind kind;
    const char* color;
  };
  const Want want[] = {{"Later", StateKind::Backlog, "#8b949e"},
                       {"To do", StateKind::Unstarted, "#6b7280"},
                       {"In progress", StateKind::Started, "#f2c94c"},
                       {"Done", StateKind::Completed, "#22c55e"},
                       {"Dropped", StateKind::Canceled, "#ef4444"}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(loaded[i].id, made[i].id);
    EXPECT_EQ(loaded[i].name, want[i].name);
    EXPECT_EQ(loaded[i].kind, want[i].kind);
    EXPECT_EQ(loaded[i].color, want[i].color);
    EXPECT_EQ(loaded[i].icon, "");
    // The name looked up by kind must agree with the name the default column was given.
    EXPECT_EQ(default_column_name(want[i].kind), want[i].name);
    if (i > 0) {
      // Keys are compared as text and must rise strictly, as two equal keys would leave the order
      // of the columns open.
      EXPECT_LT(loaded[i - 1].position, loaded[i].position);
    }
  }
  EXPECT_EQ(loaded[0].position, "a0");
  // Neither the plain SQL of the fixture nor the default columns write to the journal.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(ColumnsTest, CreatingPlacesTheColumnAndJournalsIt) {
  // The spaces around the name are trimmed before it is stored.
  auto last = create_column(store(), column("  Review  ")).value();
  EXPECT_EQ(last.name, "Review");
  EXPECT_EQ(last.kind, StateKind::Started);
  EXPECT_EQ(last.color, "#123456");
  EXPECT_EQ(last.icon, "bolt");
  auto middle = create_column(store(), column("QA", std::string(kTodo))).value();
  auto after_last = create_column(store(), column("Shipped", last.id)).value();
  EXPECT_EQ(board(), (std::vector<std::string>{"Backlog", "Todo", "QA", "Doing", "Done", "Canceled", "Review",
                                               "Shipped"}));
  EXPECT_GT(middle.position, "a1");
  EXPECT_LT(middle.position, "a2");
  EXPECT_GT(after_last.position, last.position);

  auto entries = journal("workflow_states", last.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  // An insert entry carries the whole column, unlike an update entry, which carries the changed
  // fields.
  EXPECT_EQ(entries[0].fields, json::to_value(last));
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops WHERE workspace_id = 'w1'"), 3);

  // The same name in another team is a different column.
  EXPECT_TRUE(create_column(store(), NewBoardColumn{"t2", "Review", StateKind::Started, "#1", "", std::nullopt}));
}

TEST_F(ColumnsTest, CreatingRefusesBlankAndTakenNamesAndUnknownPlaces) {
  struct Case {
    NewBoardColumn input;
    ErrorKind kind;
    std::string text;
  };
  // Names are trimmed before they are judged, so " \t " counts as blank. They are compared without
  // regard to case, so " doING " collides with Doing, and the message repeats the name as given,
  // trimmed. Column s-other exists, but on another board it is answered just like an unknown id.
  const Case cases[] = {
      {column(""), ErrorKind::Invalid, "A column needs a name."},
      {column(" \t "), ErrorKind::Invalid, "A column needs a name."},
      {NewBoardColumn{"t9", "New", StateKind::Started, "", "", std::nullopt}, ErrorKind::NotFound, "team t9"},
      {column(" doING "), ErrorKind::Conflict, "There is already a doING column."},
      {column("New", std::string("s-other")), ErrorKind::NotFound, "column s-other"},
      {column("New", std::string("nope")), ErrorKind::NotFound, "column nope"},
  };
  for (const Case& c : cases) {
    auto r = create_column(store(), c.input);
    ASSERT_FALSE(r) << c.text;
    expect_error(r.error(), c.kind, c.text, c.text);
  }
  EXPECT_EQ(board().size(), 5u);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(ColumnsTest, UpdatingChangesTheGivenFieldsAndJournalsOnlyRealChanges) {
  // The optional arguments are name, color, icon and kind, in that order; nullopt leaves a field
  // as it is.
  auto renamed = update_column(store(), kDoing, " doing ", std::nullopt, std::nullopt, std::nullopt).value();
  EXPECT_EQ(renamed.name, "doing");  // another case of its own name
  auto entries = journal("workflow_states", kDoing);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "update");
  EXPECT_EQ(entries[0].fields, json::parse(R"({"name":"doing"})").value());

  // Nothing given, or the current values: the column, and no entry.
  EXPECT_EQ(update_column(store(), kDoing, std::nullopt, std::nullopt, std::nullopt, std::nullopt).value().name,
            "doing");
  // The fixture gives no icon, and that reads as an empty one, so "" here is the current value and
  // not a change.
  EXPECT_TRUE(update_column(store(), kDoing, "doing", "#888", "", StateKind::Started));
  EXPECT_EQ(journal("workflow_states", kDoing).size(), 1u);

  auto changed = update_column(store(), kDoing, std::nullopt, "#fff", "flag", StateKind::Completed).value();
  EXPECT_EQ(changed.color, "#fff");
  EXPECT_EQ(changed.icon, "flag");
  EXPECT_EQ(changed.kind, StateKind::Completed);
  // Read again, as the list from before is a copy without the new entry.
  entries = journal("workflow_states", kDoing);
  ASSERT_EQ(entries.size(), 2u);
  // The name was not given, so it is missing from the entry.
  EXPECT_EQ(entries[1].fields, json::parse(R"({"kind":"completed","color":"#fff","icon":"flag"})").value());
}

TEST_F(ColumnsTest, UpdatingRefusesUnknownColumnsBlankAndTakenNames) {
  struct Case {
    std::string id;
    std::string name;
    ErrorKind kind;
    std::string text;
  };
  // " DONE" is trimmed and matches the Done column despite its case; a column may take its own
  // name in another case, but not that of a neighbour.
  const Case cases[] = {
      {"nope", "X", ErrorKind::NotFound, "column nope"},
      {kDoing, "  ", ErrorKind::Invalid, "A column needs a name."},
      {kDoing, " DONE", ErrorKind::Conflict, "There is already a DONE column."},
  };
  for (const Case& c : cases) {
    // A valid new color goes along with each bad name, to show that a refused update applies none
    // of its fields.
    auto r = update_column(store(), c.id, c.name, "#000", std::nullopt, std::nullopt);
    ASSERT_FALSE(r) << c.text;
    expect_error(r.error(), c.kind, c.text, c.text);
  }
  auto doing = load_columns(store(), kTeam).value()[2];
  EXPECT_EQ(doing.name, "Doing");
  EXPECT_EQ(doing.color, "#888");
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(ColumnsTest, MovingPlacesTheColumnBetweenItsNeighbours) {
  // The arguments after the id are the column to stand after and the one to stand before. Done
  // leaves a3 for a key between a0 and a1.
  auto moved = move_column(store(), kDone, std::string_view(kBacklog), std::string_view(kTodo)).value();
  EXPECT_GT(moved.position, "a0");
  EXPECT_LT(moved.position, "a1");
  EXPECT_EQ(board(), (std::vector<std::string>{"Backlog", "Done", "Todo", "Doing", "Canceled"}));
  // With just a left neighbour the key need only sort after it, here after Canceled's a4.
  auto to_end = move_column(store(), kBacklog, std::string_view(kCanceled), std::nullopt).value();
  EXPECT_GT(to_end.position, "a4");
  // With no neighbour at all the key is the first key.
  EXPECT_EQ(move_column(store(), kTodo, std::nullopt, std::nullopt).value().position, "a0");

  auto entries = journal("workflow_states", kDone);
  ASSERT_EQ(entries.size(), 1u);
  // A move journals the position alone.
  EXPECT_EQ(entries[0].fields, json::Value::object({{"position", moved.position}}));
  // Written even when the key is the one the column had.
  EXPECT_TRUE(move_column(store(), kTodo, std::nullopt, std::nullopt));
  EXPECT_EQ(journal("workflow_states", kTodo).size(), 2u);
}

TEST_F(ColumnsTest, MovingFailsWithoutChangingAnything) {
  struct Case {
    std::string id;
    std::optional<std::string_view> after, before;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {kDoing, kCanceled, kBacklog, ErrorKind::Invalid, "order key a4 >= a0"},
      {kDoing, "nope", std::nullopt, ErrorKind::NotFound, "column nope"},
      {kDoing, std::nullopt, "nope", ErrorKind::NotFound, "column nope"},
      {"nope", kBacklog, std::nullopt, ErrorKind::NotFound, "column nope"},
      // Another team's board holds no neighbours of this one's columns.
      {kDoing, "s-other", std::nullopt, ErrorKind::NotFound, "column s-other"},
      {kDoing, kTodo, "s-other", ErrorKind::NotFound, "column s-other"},
      {"s-other", kTodo, std::nullopt, ErrorKind::NotFound, "column s-todo"},
  };
  for (const Case& c : cases) {
    auto r = move_column(store(), c.id, c.after, c.before);
    ASSERT_FALSE(r) << c.text;
    expect_error(r.error(), c.kind, c.text, c.text);
  }
  EXPECT_EQ(board(), (std::vector<std::string>{"Backlog", "Todo", "Doing", "Done", "Canceled"}));
  // Checked on its own, since board() lists the first team.
  EXPECT_EQ(texts("SELECT position FROM workflow_states WHERE id = 's-other'"), std::vector<std::string>({"a0"}));
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(ColumnsTest, DeletingRefusesWhatWouldStrandTasks) {
  insert_task("i1", 1, kTodo, "a0");
  insert_task("i2", 2, kDoing, "a0");
  insert_task("i3", 3, kDoing, "a1");
  exec("UPDATE issues SET archived_at = '2024-02-01 00:00:00+00:00' WHERE id = 'i3'");  // still counts
  struct Case {
    std::string id;
    std::optional<std::string_view> move_to;
    ErrorKind kind;
    std::string text;
  };
  // The last column of a board is refused even when it is empty, as s-other is here. A target on
  // another board and one that does not exist get the same message, and both are Invalid rather
  // than NotFound.
  const Case cases[] = {
      {"nope", std::nullopt, ErrorKind::NotFound, "column nope"},
      {"s-other", std::nullopt, ErrorKind::Invalid, "That is the last column. A board needs somewhere to put work."},
      {kTodo, std::nullopt, ErrorKind::Invalid, "Todo still has 1 task in it. Say which column they should move to."},
      {kDoing, std::nullopt, ErrorKind::Invalid,
       "Doing still has 2 tasks in it. Say which column they should move to."},
      {kDoing, kDoing, ErrorKind::Invalid, "A column cannot move its tasks to itself."},
      {kDoing, "s-other", ErrorKind::Invalid, "Tasks can only move to a column on the same board."},
      {kDoing, "nope", ErrorKind::Invalid, "Tasks can only move to a column on the same board."},
  };
  for (const Case& c : cases) {
    auto r = delete_column(store(), c.id, c.move_to);
    ASSERT_FALSE(r) << c.text;
    expect_error(r.error(), c.kind, c.text, c.text);
  }
  EXPECT_EQ(board().size(), 5u);
  // Both tasks of Doing, the archived one included, are still in place.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE state_id = 's-doing'"), 2);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(ColumnsTest, DeletingMovesTheTasksFirstAndJournalsEachThenTheColumn) {
  // The positions a5 and a6 differ from the default, so the check below can tell that a task keeps
  // its own when it changes column.
  insert_task("i1", 1, kDoing, "a5");
  insert_task("i2", 2, kDoing, "a6");
  // Gives i2 a completion although Doing is not a finished column, and archives it, to show that
  // archived tasks are moved too.
  exec("UPDATE issues SET archived_at = '2024-02-01 00:00:00+00:00', completed_at = '2024-02-01 00:00:00+00:00' "
       "WHERE id = 'i2'");
  ASSERT_TRUE(delete_column(store(), kDoing, std::string_view(kTodo)));

  EXPECT_EQ(board(), (std::vector<std::string>{"Backlog", "Todo", "Done", "Canceled"}));
  // Only the column and the time changed, and a completion out of place in
  // an unfinished column is dropped as a move drops it.
  EXPECT_EQ(texts("SELECT id || ' ' || state_id || ' ' || position || ' ' || (completed_at IS NOT NULL) || ' ' || "
                  "(updated_at > '2024-01-01 00:00:00+00:00') FROM issues ORDER BY id"),
            (std::vector<std::string>{"i1 s-todo a5 0 1", "i2 s-todo a6 0 1"}));
  auto entries = all_entries();
  ASSERT_EQ(entries.size(), 3u);
  // Sorting just the first two still proves the order that matters: the column's delete must be
  // the third entry, after both tasks have left it.
  std::sort(entries.begin(), entries.begin() + 2);  // the tasks come in no set order
  EXPECT_EQ(entries, (std::vector<std::string>{"update issues i1", "update issues i2",
                                               "delete workflow_states s-doing"}));
  // i1 had no completion before or after, so its entry holds the column alone.
  EXPECT_EQ(journal("issues", "i1")[0].fields, json::Value::object({{"stateId", kTodo}}));
  // The delete says where the tasks went, for tasks sent into the column elsewhere meanwhile.
  EXPECT_EQ(texts("SELECT json_extract(payload, '$[0].field') || ' ' || json_extract(payload, '$[0].value') "
                  "FROM sync_ops WHERE op = 'delete'"),
            std::vector<std::string>{"heirId s-todo"});
  // The moves are journalled for sync but do not appear in the history of the tasks.
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), 0);
}

TEST_F(ColumnsTest, TasksMovedByADeleteGetTheCompletionOfTheirNewColumn) {
  const std::string done_before = "2024-02-01 00:00:00+00:00";
  // A second finished column is needed to move a task from one to another.
  exec("INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES "
       "('s-shipped', 't1', 'Shipped', 'completed', '#888', 'a5')");
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    bool was_completed;
    // "kept" means the time from before the move; "now" means the time of the move itself.
    const char* completed_at;  // "" none, "kept", "now"
  } cases[] = {
      {"out of a finished column", kDone, kTodo, true, ""},
      {"into a finished column", kDoing, kDone, false, "now"},
      {"from one finished column to another", kDone, "s-shipped", true, "kept"},
      {"into a dropped column", kTodo, kCanceled, false, "now"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case on a board of its own columns' copies, so a delete leaves the next case its columns.
    const std::string from = std::string(c.from) + "-" + std::to_string(++n);
    exec("INSERT INTO workflow_states (id, team_id, name, kind, color, position) SELECT '" + from +
         "', team_id, name || '" + std::to_string(n) + "', kind, color, 'b" + std::to_string(n) +
         "' FROM workflow_states WHERE id = '" + c.from + "'");
    const std::string task = "t" + std::to_string(n);
    insert_task(task, n, from);
    if (c.was_completed) exec("UPDATE issues SET completed_at = '" + done_before + "' WHERE id = '" + task + "'");
    // The copy is deleted, while the target is an original column that stays for later cases.
    ASSERT_TRUE(delete_column(store(), from, std::string_view(c.to)));
    Issue moved = load_issue(store(), task).value();
    EXPECT_EQ(moved.state_id, c.to);
    const std::string want = c.completed_at;
    if (want.empty()) {
      EXPECT_EQ(moved.completed_at, std::nullopt);
    } else {
      ASSERT_TRUE(moved.completed_at);
      // A new completion must equal the task's updated_at to the letter, so both come from one
      // reading of the clock. The loaded value is turned back into its stored text for this
      // comparison.
      EXPECT_EQ(stored_timestamp_text(*moved.completed_at), want == "kept" ? done_before : texts(
          "SELECT updated_at FROM issues WHERE id = '" + task + "'").at(0));
    }
    // The journal carries the completion with the column when it changed.
    auto entries = journal("issues", task);
    ASSERT_EQ(entries.size(), 1u);
    // Clearing a completion is a change too, so "out of a finished column" also carries the field.
    // Moving between finished columns leaves it out.
    EXPECT_EQ(entries[0].fields.contains("completedAt"), want != "kept");
  }
}

TEST_F(ColumnsTest, DeletingAnEmptyColumnIgnoresTheTarget) {
  // With tasks in the column this target would be refused for being on another board; with none to
  // move it is accepted and not used.
  ASSERT_TRUE(delete_column(store(), kBacklog, std::string_view("s-other")));
  ASSERT_TRUE(delete_column(store(), kCanceled, std::nullopt));
  EXPECT_EQ(board(), (std::vector<std::string>{"Todo", "Doing", "Done"}));
  EXPECT_EQ(all_entries(), (std::vector<std::string>{"delete workflow_states s-backlog",
                                                     "delete workflow_states s-canceled"}));
  // Each still names a column of its own board for tasks sent into it elsewhere.
  EXPECT_EQ(texts("SELECT entity_id || ' ' || heir_id FROM sync_tombstones ORDER BY entity_id"),
            (std::vector<std::string>{"s-backlog s-todo", "s-canceled s-todo"}));
}

}  // namespace
}  // namespace wenlo
