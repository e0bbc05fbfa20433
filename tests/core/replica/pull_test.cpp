/*
 * Tests what apply_pulled_ops does to a store when changes arrive from other devices. Each test
 * builds SyncOp values, hands them over in one or more pulls and reads the resulting columns with
 * plain SQL. Clocks decide the outcome: small walls such as 100 or 200 are older than a local
 * edit, which is stamped from the current time, while walls an hour ahead are newer. Cases that
 * reuse the row id x first clear the rows and the sync tables that would carry over. Changes that
 * cannot land yet wait in sync_parked.
 */
#include "core/records/issue_edit.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "core/replica/pull.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/board_fixture.hpp"
#include "core/model/issue.hpp"
#include "core/model/issue_changes.hpp"
#include "core/replica/hlc.hpp"
#include "core/text/text_document.hpp"
#include "core/util/base64.hpp"

namespace wenlo {
namespace {

constexpr const char* kPeer = "peer-device";

// One pulled change of a row: its fields from a JSON object, all at one clock.
SyncOp pulled(const std::string& entity, const std::string& id, OpKind kind, std::int64_t wall, const char* fields,
              const char* device = kPeer) {
  SyncOp op;
  // Entity, row, wall and device make up the id, so two changes alike in all four share an id
  // unless the test adds something to it.
  op.id = entity + "/" + id + "/" + std::to_string(wall) + "/" + device;
  op.workspace_id = "w1";
  op.entity = entity;
  op.entity_id = id;
  op.op = kind;
  op.at = make_hlc(wall, 0, device);
  const json::Value object = json::parse(fields).value();
  for (const auto& [key, value] : object.items()) op.fields.push_back(FieldOp{key, value, op.at});
  return op;
}

std::string task_fields(const std::string& extra = "") {
  // extra is JSON members without a leading comma. It is put at the end, so a key repeated there,
  // such as "number":9, comes after the default 7.
  return R"({"workspaceId":"w1","teamId":"t1","number":7,"creatorId":"u-ana","title":"Pulled","stateId":"s-todo",)"
         R"("priority":"none","position":"a5")" +
         (extra.empty() ? "" : "," + extra) + "}";
}

SyncOp task_insert(const std::string& id, std::int64_t wall, const std::string& extra = "",
                   const char* device = kPeer) {
  return pulled("issues", id, OpKind::Insert, wall, task_fields(extra).c_str(), device);
}

class PullTest : public test::BoardFixture {
 protected:
  ApplyState pull(const std::vector<SyncOp>& ops) {
    auto state = apply_pulled_ops(store(), ops);
    EXPECT_TRUE(state) << state.error().display();
    // After a failure the test goes on with an empty state; the expectation above has already
    // marked it as failed.
    return state.value_or(ApplyState{});
  }
  // One column of one row, as text ("NULL" when empty, "<absent>" without the row).
  std::string column(const std::string& table, const std::string& id, const std::string& col) {
    // Names and id are pasted into the SQL, so this is for the tests' own literals only. COALESCE
    // turns NULL into text, which keeps an empty column apart from a missing row.
    auto found = texts("SELECT COALESCE(CAST(" + col + " AS TEXT), 'NULL') FROM " + table + " WHERE id = '" + id + "'");
    return found.empty() ? "<absent>" : found.front();
  }
  std::int64_t parked() { return query_integer("SELECT COUNT(*) FROM sync_parked"); }
};

TEST_F(PullTest, EachFieldKeepsItsNewestValueWhateverOrderTheyArriveIn) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<const char*, std::int64_t>>> pulls;  // (title, wall) per pull
    const char* title;
  };
  const Case cases[] = {
      {"newer first, older in a later pull", {{{"new", 300}}, {{"old", 200}}}, "new"},
      {"older first, newer in a later pull", {{{"old", 200}}, {{"new", 300}}}, "new"},
      {"both in one pull", {{{"new", 300}, {"old", 200}}}, "new"},
      {"older again after a newer one from elsewhere", {{{"old", 200}}, {{"new", 300}}, {{"old", 200}}}, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the id x. A title clock of 300 left from the case before would beat the
    // fresh insert at 100.
    exec("DELETE FROM issues; DELETE FROM sync_field_clocks; DELETE FROM sync_parked");
    pull({task_insert("x", 100)});
    int n = 0;
    for (const auto& one_pull : c.pulls) {
      std::vector<SyncOp> ops;
      for (const auto& [title, wall] : one_pull) {
        SyncOp op = pulled("issues", "x", OpKind::Update, wall, (std::string(R"({"title":")") + title + "\"}").c_str());
        // The last case sends the title "old" at wall 200 twice; the suffixes /0 and /2 keep them
        // two separate changes.
        op.id += "/" + std::to_string(n++);
        ops.push_back(op);
      }
      pull(ops);
    }
    EXPECT_EQ(column("issues", "x", "title"), c.title);
  }
}

TEST_F(PullTest, TwoEditsOfDifferentFieldsOfOneRowBothSurvive) {
  pull({task_insert("x", 100)});
  IssuePatch mine;
  mine.title = "Mine";
  ASSERT_TRUE(update_issue(store(), "x", kAna, mine));
  // Older than the local edit for the title, but the only change of the priority.
  pull({pulled("issues", "x", OpKind::Update, 200, R"({"title":"Theirs","priority":"high"})")});
  // The local edit is stamped with the present time in milliseconds, far above 200, so it keeps
  // the title. The priority was last set by the insert at 100 and gives way to the change at 200.
  EXPECT_EQ(column("issues", "x", "title"), "Mine");
  EXPECT_EQ(column("issues", "x", "priority"), "high");
}

TEST_F(PullTest, LocalEditsStampedAfterTheNewestClockSeenFromElsewhere) {
  // The other device's clock runs an hour ahead of this one.
  const std::int64_t ahead = current_time().unix_millis() + 3'600'000;
  pull({task_insert("x", ahead)});
  IssuePatch mine;
  mine.title = "Mine";
  ASSERT_TRUE(update_issue(store(), "x", kAna, mine));
  auto at = query_integer("SELECT MAX(hlc_wall) FROM sync_ops WHERE entity = 'issues' AND entity_id = 'x'");
  // Equal walls are allowed, since the counter can carry the local clock past the pulled one.
  EXPECT_GE(at, ahead);
  // An edit the other device made before it saw this one loses to it.
  pull({pulled("issues", "x", OpKind::Update, ahead, R"({"title":"Theirs"})", "peer-device-2")});
  // The pulled edit has counter 0 at the wall ahead. A local clock with the same wall and a
  // counter of 1 or more is newer, whatever the devices are called.
  EXPECT_EQ(column("issues", "x", "title"), "Mine");
}

TEST_F(PullTest, ARemoteClockMovesTheLocalOneOnlyUpToADayAhead) {
  struct Case {
    const char* name;
    std::int64_t ahead_ms;  // of the pulled change, past this device's wall clock
    bool moves;             // whether the next local edit is stamped after it
  };
  // 86'400'000 ms is a day, and the second case stays one minute below it. 4102444800000 is the
  // start of the year 2100 in UTC milliseconds; the current time is taken off here and added back
  // when the wall is computed.
  const Case cases[] = {
      {"an hour ahead", 3'600'000, true},
      {"just under a day ahead", 86'400'000 - 60'000, true},
      {"two days ahead", 2 * 86'400'000LL, false},
      {"in the year 2100", 4102444800000 - current_time().unix_millis(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The journal and the remote clock are cleared too, or a clock moved ahead by one case would
    // carry into the next.
    exec("DELETE FROM issues; DELETE FROM sync_field_clocks; DELETE FROM sync_parked; DELETE FROM sync_ops; "
         "DELETE FROM sync_remote_clock");
    const std::int64_t at = current_time().unix_millis() + c.ahead_ms;
    pull({task_insert("x", at)});
    EXPECT_EQ(column("issues", "x", "title"), "Pulled");  // applied either way
    IssuePatch mine;
    mine.title = "Mine";
    ASSERT_TRUE(update_issue(store(), "x", kAna, mine));
    auto stamped = query_integer("SELECT MAX(hlc_wall) FROM sync_ops WHERE device_id <> 'peer-device'");
    if (c.moves) {
      EXPECT_GE(stamped, at);
    } else {
      // The edit is stamped from this device's own time, so it stays below the pulled clock and
      // does not pass the present moment.
      EXPECT_LT(stamped, at);
      EXPECT_LE(stamped, current_time().unix_millis());
    }
  }
}

TEST_F(PullTest, HeldBackTextIsKeptUntilWhatItFollowsArrives) {
  // Three edits of one device's description, each after the one before.
  TextDocument doc = document_from_text("");
  std::vector<std::string> updates;
  // Each pass changes the same document and keeps the update that led there, so update 1 builds on
  // update 0, and 2 on 1.
  for (const char* text : {"page73", "page73 review38", "page73 review38 bug74"})
    updates.push_back(base64_encode(*set_document_text(doc, text)));
  auto edit = [&](std::size_t i) {
    // Starts without fields and gets the update added below; the walls are 200, 201 and 202 in the
    // order of editing.
    SyncOp op = pulled("issues", "x", OpKind::Update, 200 + static_cast<std::int64_t>(i), "{}");
    op.fields.push_back(FieldOp{"descriptionUpdate", json::Value(updates[i]), op.at});
    return op;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<std::size_t>> pulls;
  };
  // The numbers are indexes into updates. In {{1, 2}, {0}} the first pull brings two edits whose
  // base is still missing, and both must take effect once update 0 arrives.
  const Case cases[] = {
      {"in order", {{0}, {1}, {2}}},
      {"the first last, with no document stored yet", {{1, 2}, {0}}},
      {"each before the one it follows", {{2}, {1}, {0}}},
      {"the last first", {{2}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM issues; DELETE FROM sync_field_clocks; DELETE FROM sync_parked");
    pull({task_insert("x", 100)});
    for (const auto& one_pull : c.pulls) {
      std::vector<SyncOp> ops;
      for (std::size_t i : one_pull) ops.push_back(edit(i));
      pull(ops);
    }
    // The text must be complete in each order, so no update may be lost for coming too early.
    EXPECT_EQ(column("issues", "x", "description"), "page73 review38 bug74");
  }
}

TEST_F(PullTest, CompletionFollowsTheColumnThatWins) {
  const std::int64_t later = current_time().unix_millis() + 3'600'000;  // after any local edit
  struct Case {
    const char* name;
    const char* local_move;  // this device's move before the pull, if any
    std::vector<std::pair<std::int64_t, const char*>> pulled;  // (wall, fields) of moves from elsewhere
    bool completed;
  };
  // In the third case the newest completedAt is from wall 300 and the newest stateId from 400. The
  // column that wins decides, so the task ends without a time even though no pulled change clears
  // it.
  const Case cases[] = {
      {"moved to Done here, to Doing later elsewhere", kDone, {{later, R"({"stateId":"s-doing"})"}}, false},
      {"moved to Doing here, to Done earlier elsewhere", kDoing,
       {{200, R"({"stateId":"s-done","completedAt":"2026-01-01T00:00:00.000Z"})"}}, false},
      {"to Done, then to Doing, both from elsewhere", nullptr,
       {{300, R"({"stateId":"s-done","completedAt":"2026-01-01T00:00:00.000Z"})"}, {400, R"({"stateId":"s-doing"})"}},
       false},
      // Later again: the first case moved this device's clock past `later`.
      {"to Done here, to Canceled later elsewhere", kDone, {{later + 3'600'000, R"({"stateId":"s-canceled"})"}},
       true},
      // A move between two finished columns carries no time: the winning one
      // still gets a time, the same on every device.
      {"to Doing here, from one finished column to another later elsewhere", kDoing,
       {{later + 7'200'000, R"({"stateId":"s-canceled"})"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM issues; DELETE FROM sync_field_clocks; DELETE FROM sync_parked");
    pull({task_insert("x", 100)});
    // Null means that the row is moved by pulled changes only.
    if (c.local_move) {
      ASSERT_TRUE(move_issue(store(), "x", kAna, c.local_move, std::nullopt, std::nullopt));
    }
    std::vector<SyncOp> ops;
    for (const auto& [wall, fields] : c.pulled) ops.push_back(pulled("issues", "x", OpKind::Update, wall, fields));
    pull(ops);
    EXPECT_EQ(column("issues", "x", "completed_at") != "NULL", c.completed) << column("issues", "x", "state_id");
  }
}

TEST_F(PullTest, ChangesOutsideWhatAPeerMayTouchAreLeftOut) {
  // Another workspace, never shared, with a task of its own; Ana is the local user.
  exec("INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w2', 'Home', 'home', "
       "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'); "
       "INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('t9', 'w2', 'Home', 'HOM', "
       "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'); "
       "INSERT INTO workflow_states (id, team_id, name, kind, color, position) "
       "VALUES ('s9', 't9', 'Todo', 'unstarted', '#888', 'a0'); "
       "INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, "
       "created_at, updated_at) VALUES ('mine', 'w2', 't9', 1, 'Private', 's9', 'none', 'u-ana', 'a0', "
       "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'); "
       "INSERT INTO settings (key, value) VALUES ('local_user_id', 'u-ana')");
  struct Case {
    const char* name;
    SyncOp op;
    const char* check;  // SQL answering the row's value that must stay
    const char* kept;
  };
  // The op itself still names w1 as its workspace and only the workspaceId field says w2, so
  // looking at the op alone would let the task through.
  SyncOp other_workspace_insert = task_insert("y", 500);
  for (FieldOp& f : other_workspace_insert.fields)
    if (f.field == "workspaceId") f.value = json::Value("w2");
  const Case cases[] = {
      {"a workspace deleted", pulled("workspaces", "w1", OpKind::Delete, 500, "{}"),
       "SELECT CAST(COUNT(*) AS TEXT) FROM workspaces WHERE id = 'w1'", "1"},
      {"a workspace renamed", pulled("workspaces", "w1", OpKind::Update, 500, R"({"name":"Taken"})"),
       "SELECT name FROM workspaces WHERE id = 'w1'", "Acme"},
      {"the local user renamed", pulled("users", "u-ana", OpKind::Update, 500, R"({"displayName":"Mallory"})"),
       "SELECT display_name FROM users WHERE id = 'u-ana'", "Ana"},
      {"a task of another workspace changed", pulled("issues", "mine", OpKind::Update, 500, R"({"title":"Gone"})"),
       "SELECT title FROM issues WHERE id = 'mine'", "Private"},
      {"a task of another workspace deleted", pulled("issues", "mine", OpKind::Delete, 500, "{}"),
       "SELECT title FROM issues WHERE id = 'mine'", "Private"},
      {"a task filed into another workspace", other_workspace_insert,
       "SELECT CAST(COUNT(*) AS TEXT) FROM issues WHERE id = 'y'", "0"},
      {"a kind no client journals", pulled("settings", "local_user_id", OpKind::Update, 500, R"({"value":"u-ben"})"),
       "SELECT value FROM settings WHERE key = 'local_user_id'", "u-ana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApplyState state = pull({c.op});
    EXPECT_EQ(state.refused, 1U);
    EXPECT_EQ(texts(c.check), std::vector<std::string>{c.kept});
    // A refused change is dropped, not parked, so it does not wait for a later pull.
    EXPECT_EQ(parked(), 0);
  }
  // Another user's row and a task of the shared workspace still come in.
  ApplyState state = pull({pulled("users", "u-ben", OpKind::Update, 600, R"({"displayName":"Benjamin"})"),
                           task_insert("z", 600)});
  // Users and issues are accepted here, which shows that the refusals above depend on the row and
  // not just on its kind.
  EXPECT_EQ(state.refused, 0U);
  EXPECT_EQ(column("users", "u-ben", "display_name"), "Benjamin");
  EXPECT_EQ(column("issues", "z", "title"), "Pulled");
}

TEST_F(PullTest, DeletedRowsNeverComeBack) {
  struct Case {
    const char* name;
    std::vector<std::vector<SyncOp>> pulls;
    bool delete_here_first;
  };
  // A delete wins whatever the clocks say: in the first two cases the other change has wall 300
  // and the delete only 200, and the row still stays away. In the third the delete comes before
  // there is a row, so it has to be remembered for the insert that follows.
  const Case cases[] = {
      {"a delete, then a change in a later pull",
       {{task_insert("x", 100)}, {pulled("issues", "x", OpKind::Delete, 200, "{}")}, {task_insert("x", 300)}},
       false},
      {"an update older than the delete, in the same pull",
       {{task_insert("x", 100)},
        {pulled("issues", "x", OpKind::Update, 300, R"({"title":"Late"})"),
         pulled("issues", "x", OpKind::Delete, 200, "{}")}},
       false},
      {"a delete of a row never seen, then its insert", {{pulled("issues", "x", OpKind::Delete, 200, "{}")}, {task_insert("x", 100)}}, false},
      {"deleted here, then changed elsewhere",
       {{pulled("issues", "x", OpKind::Update, 300, R"({"title":"Late"})")}, {task_insert("x", 400)}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tombstones have to go as well, or the id x would stay deleted for the following cases.
    exec("DELETE FROM issues; DELETE FROM sync_tombstones; DELETE FROM sync_parked; DELETE FROM sync_field_clocks");
    if (c.delete_here_first) {
      pull({task_insert("x", 100)});
      ASSERT_TRUE(delete_issue(store(), "x"));
    }
    for (const auto& ops : c.pulls) pull(ops);
    EXPECT_EQ(column("issues", "x", "title"), "<absent>");
    // Changes to a deleted row are not kept waiting, since the row will not return.
    EXPECT_EQ(parked(), 0);
  }
}

TEST_F(PullTest, ReferencesToRowsThatArriveLaterAreKept) {
  const SyncOp parent = task_insert("parent", 100);
  const SyncOp child = pulled("issues", "child", OpKind::Insert, 200,
                              R"({"workspaceId":"w1","teamId":"t1","number":8,"creatorId":"u-ana","title":"Sub",)"
                              R"("stateId":"s-todo","priority":"none","position":"a6","parentId":"parent"})");
  const SyncOp comment = pulled("comments", "c1", OpKind::Insert, 300,
                                R"({"issueId":"parent","authorId":"u-ana","body":"Hi","createdAt":"2024-05-01T09:00:00Z"})");
  const SyncOp reply = pulled("comments", "c2", OpKind::Insert, 400,
                              R"({"issueId":"parent","authorId":"u-ana","body":"Re","createdAt":"2024-05-01T10:00:00Z",)"
                              R"("parentId":"c1"})");
  const SyncOp owner = pulled("users", "u-new", OpKind::Insert, 50, R"({"email":"new@example.com","displayName":"New"})");
  const SyncOp owned = task_insert("owned", 500, R"("number":9,"assigneeId":"u-new")");
  struct Case {
    const char* name;
    std::vector<std::vector<SyncOp>> pulls;
    const char* table;
    const char* id;
    const char* col;
    const char* value;
  };
  // Each case leaves a reference open until a later op brings its row: a parent task, a comment or
  // a user. The second has both in one pull with the child first, although the child's wall of 200
  // is later than the parent's 100.
  const Case cases[] = {
      {"sub-task in a pull before its parent's", {{child}, {parent}}, "issues", "child", "parent_id", "parent"},
      {"sub-task ahead of its parent in one pull", {{child, parent}}, "issues", "child", "parent_id", "parent"},
      {"reply in a pull before its comment", {{parent, reply}, {comment}}, "comments", "c2", "parent_id", "c1"},
      {"owner who arrives later", {{owned}, {owner}}, "issues", "owned", "assignee_id", "u-new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // u-new must be absent at the start, since the owner case depends on that user arriving in the
    // second pull.
    exec("DELETE FROM comments; DELETE FROM issues; DELETE FROM sync_parked; DELETE FROM sync_field_clocks; "
         "DELETE FROM users WHERE id = 'u-new'");
    for (const auto& ops : c.pulls) pull(ops);
    // By now all pulls of the case are done, and the column must hold the id itself rather than
    // NULL.
    EXPECT_EQ(column(c.table, c.id, c.col), c.value);
    EXPECT_EQ(parked(), 0);
  }
}

TEST_F(PullTest, UsersWithoutAnAddressFromTwoDevicesBothLand) {
  // Each device's first run makes a local user without an address.
  exec("INSERT INTO users (id, email, display_name, created_at) VALUES ('u-you', '', 'You', "
       "'2024-01-01 00:00:00+00:00')");
  pull({pulled("users", "u-them", OpKind::Insert, 100, R"({"email":"","displayName":"You"})"),
        task_insert("x", 200, R"("assigneeId":"u-them")")});
  EXPECT_EQ(column("users", "u-them", "display_name"), "You");
  // The task points to the pulled user, so that row must have landed under its own id and not been
  // folded into u-you.
  EXPECT_EQ(column("issues", "x", "assignee_id"), "u-them");
  EXPECT_EQ(parked(), 0);
  // An address stays one person's.
  auto lock = store().lock();
  // The statement runs directly on the connection and must fail there, so the rule is kept by the
  // database and not by the pull alone.
  EXPECT_FALSE(lock->conn().execute_batch("UPDATE users SET email = 'ana@example.com' WHERE id = 'u-ben'"));
}

TEST_F(PullTest, PulledTimestampsAreStoredInTheStoresOwnForm) {
  pull({task_insert("x", 100, R"("dueDate":"2024-05-01T09:30:00Z")"),
        pulled("comments", "c1", OpKind::Insert, 200,
               R"({"issueId":"x","authorId":"u-ana","body":"Hi","createdAt":"2024-05-02T10:00:00.250+02:00"})"),
        pulled("cycles", "cy", OpKind::Insert, 300,
               R"({"teamId":"t1","number":1,"name":null,"startsAt":"2024-05-06T00:00:00Z","endsAt":"2024-05-20 00:00:00+00:00"})")});
  // The store's form has a space in place of the T and +00:00 in place of the Z.
  EXPECT_EQ(column("issues", "x", "due_date"), "2024-05-01 09:30:00+00:00");
  // 10:00:00.250 at +02:00 is 08:00:00.250 in UTC; the fraction is kept.
  EXPECT_EQ(column("comments", "c1", "created_at"), "2024-05-02 08:00:00.250+00:00");
  EXPECT_EQ(column("cycles", "cy", "starts_at"), "2024-05-06 00:00:00+00:00");
  EXPECT_EQ(column("cycles", "cy", "ends_at"), "2024-05-20 00:00:00+00:00");
  // The same instant in the other form is no change.
  auto again = pull({pulled("issues", "x", OpKind::Update, 400, R"({"dueDate":"2024-05-01 09:30:00+00:00"})")});
  // The change at wall 400 is newer than the insert at 100, but it comes down to the text already
  // stored, so no row is reported as changed.
  EXPECT_TRUE(again.changed.empty());
}

TEST_F(PullTest, ValuesThatBreakTheirColumnLeaveTheLocalValue) {
  struct Case {
    const char* fields;
    const char* col;
  };
  // 23:00 on 9999-12-31 at -05:00 is 04:00 on the first day of the year 10000 in UTC, so a date
  // whose written year is in range can still fall outside it once converted.
  const Case cases[] = {
      {R"({"estimate":"three"})", "estimate"},         {R"({"estimate":2.5})", "estimate"},
      {R"({"priority":"urgent!!"})", "priority"},      {R"({"dueDate":"next tuesday"})", "due_date"},
      {R"({"title":17})", "title"},                    {R"({"title":null})", "title"},
      {R"({"completedAt":{"at":1}})", "completed_at"},
      // Dates outside the years 0000-9999 would make the task unreadable.
      {R"({"dueDate":"9999-12-31T23:00:00-05:00"})", "due_date"},
      {R"({"dueDate":"+10000-01-01T04:00:00Z"})", "due_date"},
      {R"({"completedAt":"-0001-06-01 00:00:00+00:00"})", "completed_at"},
  };
  // Gives estimate and dueDate real values first, so that a bad value stored as NULL would show as
  // a difference.
  pull({task_insert("x", 100, R"("estimate":3,"dueDate":"2024-05-01T00:00:00Z")")});
  // Goes up with each case, so a change is not passed over merely for being older than the one
  // before.
  std::int64_t wall = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const std::string before = column("issues", "x", c.col);
    pull({pulled("issues", "x", OpKind::Update, wall++, c.fields)});
    EXPECT_EQ(column("issues", "x", c.col), before);
    EXPECT_TRUE(load_issue(store(), "x")) << "the task must still load";
  }
}

TEST_F(PullTest, FilesThatBreakTheLocalRulesAreNotAdded) {
  pull({task_insert("x", 100)});
  // "aGk=" is the two bytes "hi".
  struct Case {
    const char* name;
    const char* fields;
    bool added;
  };
  // The size is held against the decoded data: "aGk=" gives 2 bytes, so 2 fits and 9 does not. The
  // last text is not base64 at all.
  const Case cases[] = {
      {"a plain file", R"({"name":"a.png","mime":"image/png","size":2,"data":"aGk="})", true},
      {"a path for a name", R"({"name":"../a.png","mime":"image/png","size":2,"data":"aGk="})", false},
      {"a type not kept here", R"({"name":"a.html","mime":"text/html","size":2,"data":"aGk="})", false},
      {"a size that is not the data's", R"({"name":"a.png","mime":"image/png","size":9,"data":"aGk="})", false},
      {"data that does not decode", R"({"name":"a.png","mime":"image/png","size":2,"data":"!!"})", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::Value fields = json::parse(c.fields).value();
    // The fields that all cases share are added here; the file belongs to task x and to no
    // project.
    fields["workspaceId"] = "w1";
    fields["projectId"] = nullptr;
    fields["issueId"] = "x";
    // A new id for each case keeps them apart without clearing the table. n has already gone up
    // when the wall is computed, so f0 gets wall 201.
    const std::string id = "f" + std::to_string(n++);
    pull({pulled("attachments", id, OpKind::Insert, 200 + n, json::write(fields).c_str())});
    EXPECT_EQ(column("attachments", id, "name") != "<absent>", c.added);
    // A file that breaks a rule is dropped, since waiting would not make it valid.
    EXPECT_EQ(parked(), 0);
  }
}

TEST_F(PullTest, SetsAndDescriptionsOfPulledTasks) {
  // x links to y, which is inserted only later in the same pull. y takes number 8 because x has
  // the default 7.
  pull({pulled("labels", "l1", OpKind::Insert, 50, R"({"workspaceId":"w1","name":"bug","color":"#f00"})"),
        task_insert("x", 100, R"("labelIds":["l1","l2"],"links":[{"to":"y","kind":"blocks"}])"),
        task_insert("y", 110, R"("number":8)")});
  // The tag l2 has not arrived: the task and its links land, its tag set waits alone.
  EXPECT_EQ(column("issues", "x", "title"), "Pulled");
  EXPECT_EQ(texts("SELECT to_issue_id || ' ' || kind FROM issue_relations WHERE from_issue_id = 'x'"),
            std::vector<std::string>{"y blocks"});
  // l1 is already there, but the set is not applied in part: it waits until l2 exists too.
  EXPECT_TRUE(texts("SELECT label_id FROM issue_labels WHERE issue_id = 'x'").empty());
  EXPECT_EQ(parked(), 1);
  // The label's wall of 60 is older than the task's 100; what releases the waiting set is that the
  // row now exists.
  pull({pulled("labels", "l2", OpKind::Insert, 60, R"({"workspaceId":"w1","name":"ui","color":"#0f0"})")});
  EXPECT_EQ(texts("SELECT label_id FROM issue_labels WHERE issue_id = 'x' ORDER BY label_id"),
            (std::vector<std::string>{"l1", "l2"}));
  EXPECT_EQ(texts("SELECT to_issue_id || ' ' || kind FROM issue_relations WHERE from_issue_id = 'x'"),
            std::vector<std::string>{"y blocks"});
  // A deleted tag drops out of a later set instead of holding the task back.
  ASSERT_TRUE(delete_label(store(), "l2"));
  // The set loses its deleted label and becomes empty. It is still applied, so l1, which the task
  // had from before, goes away too.
  pull({pulled("issues", "x", OpKind::Update, 500, R"({"labelIds":["l2"]})")});
  EXPECT_TRUE(texts("SELECT label_id FROM issue_labels WHERE issue_id = 'x'").empty());
  // A deleted label will not arrive, so a set parked for it would wait without end. Earlier the
  // same label was merely not seen yet, and there the set was parked.
  EXPECT_EQ(parked(), 0);
}

}  // namespace
}  // namespace wenlo
