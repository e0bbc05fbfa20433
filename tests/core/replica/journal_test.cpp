/*
 * Tests how changes become journal entries and how pending entries are read back. The first tests
 * compare field differences and payload text as plain values; the fixture tests then record
 * changes of records and links in a transaction and read the rows of sync_ops with SQL. The last
 * ones go through the store's queue functions: which entries are pending and in what order, how
 * they are marked as pushed, and what one refused or unreadable entry does to the whole call.
 */
#include "core/replica/journal.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store_fixture.hpp"
#include "core/replica/queue.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/merge.hpp"

namespace wenlo {
namespace {

json::Value parse(const char* text) { return json::parse(text).value(); }

std::vector<std::string> keys_of(const std::vector<FieldOp>& ops) {
  std::vector<std::string> keys;
  for (const FieldOp& op : ops) keys.push_back(op.field);
  return keys;
}

TEST(DiffFields, JournalsNewAndChangedKeysButNeverUpdatedAt) {
  struct Case {
    const char* before;
    const char* after;
    std::vector<std::string> keys;
  };
  // The expected keys stand in the order of the after object: id, name, n in the first case, where
  // a new key counts even if its value is null.
  const Case cases[] = {
      {"{}", R"({"id":"x","name":null,"updatedAt":"t","n":1})", {"id", "name", "n"}},
      {R"({"a":1,"b":"x","updatedAt":"t1"})", R"({"a":1,"b":"x","updatedAt":"t2"})", {}},
      {R"({"a":1,"b":"x"})", R"({"b":"y","a":1})", {"b"}},
      {R"({"a":1,"gone":true})", R"({"a":1})", {}},  // a key only before produces nothing
      {R"({"a":null})", R"({"a":0})", {"a"}},
      {R"({"a":[1,2]})", R"({"a":[2,1]})", {"a"}},
      {R"({"a":{"x":1}})", R"({"a":{"x":1}})", {}},
      {"[]", R"({"a":1})", {}},  // not objects: nothing
      {R"({"a":1})", "null", {}},
  };
  const Hlc at = make_hlc(10, 2, "d");
  for (const Case& c : cases) {
    auto ops = diff_fields(parse(c.before), parse(c.after), at);
    EXPECT_EQ(keys_of(ops), c.keys) << c.before << " -> " << c.after;
    for (const FieldOp& op : ops) {
      EXPECT_EQ(op.at, at);
      EXPECT_EQ(op.value, parse(c.after)[op.field]);
    }
  }
}

// The payload is written by hand for speed: it must stay the very text the
// codec writes, and reading it back must give each field its own clock when
// clocks differ only in their last characters or come back after another.
TEST(FieldOpsText, IsTheCodecsTextAndReadsBackEachFieldsClock) {
  // a and b have the same wall and counter, and the device of a is a prefix of b's, so a reader
  // that compares too little of the text would mix them up.
  const Hlc a = make_hlc(1, 0, "d1"), b = make_hlc(1, 0, "d10"), c = make_hlc(12, 3, "d1");
  auto op = [](const char* field, const char* value, const Hlc& at) { return FieldOp{field, parse(value), at}; };
  const std::vector<std::vector<FieldOp>> cases = {
      {},
      {op("id", R"("x")", a)},
      {op("title", R"("tab\t \"quoted\" \u00e9")", a), op("estimate", "null", a), op("labelIds", R"(["l1","l2"])", a)},
      {op("f", "1", a), op("g", "2", b), op("h", "3", a), op("i", R"({"nested":[true,false,null]})", c)},
      {op("descriptionUpdate", R"("AQGZ")", c), op("position", R"("a0")", b), op("number", "-7", b)},
  };
  for (const auto& fields : cases) {
    const std::string text = field_ops_text(fields);
    EXPECT_EQ(text, json::to_text(fields));
    HeldClocks held;
    // This clock matches none of a, b and c, so a field that got it in place of its own would fail
    // below.
    hold_entry_clocks(held, text, make_hlc(0, 0, "entry"));
    ASSERT_EQ(held.size(), fields.size()) << text;
    for (const FieldOp& f : fields) EXPECT_EQ(held.at(f.field), f.at) << f.field << " in " << text;
  }
}

class JournalTest : public test::StoreFixture {
 protected:
  struct Entry {
    std::string workspace, entity, entity_id, op, payload;
  };
  // Reads in clock order, which is also the order of writing when one device stamps all the
  // entries.
  std::vector<Entry> entries() {
    auto lock = store().lock();
    auto st = lock->conn().prepare(
        "SELECT workspace_id, entity, entity_id, op, payload FROM sync_ops ORDER BY hlc_wall, hlc_counter");
    return st
        ->all([](const sqlite::Row& r) -> Result<Entry> {
          return Entry{r.text(0).value(), r.text(1).value(), r.text(2).value(), r.text(3).value(), r.text(4).value()};
        })
        .value();
  }
  // The payload's field names with their values as compact text.
  static std::vector<std::string> fields_of(const std::string& payload) {
    std::vector<std::string> out;
    auto ops = json::from_text<std::vector<FieldOp>>(payload).value();
    for (const FieldOp& op : ops) out.push_back(op.field + "=" + json::write(op.value));
    return out;
  }
  template <class F>
  void in_transaction(F work) {
    // The lock is held until after the commit. A failed ASSERT inside work returns from work
    // alone, so the commit is still tried and the calling test goes on.
    auto lock = store().lock();
    auto tx = Transaction::begin(lock->conn());
    ASSERT_TRUE(tx);
    work(lock->conn());
    ASSERT_TRUE(tx->commit());
  }
  void exec(const std::string& sql) {
    auto lock = store().lock();
    ASSERT_TRUE(lock->conn().execute_batch(sql)) << sql;
  }
};

Cycle sample_cycle() {
  Cycle c;
  c.id = "c1";
  c.team_id = "t1";
  c.number = 3;
  // 1714555800 seconds is 2024-05-01T09:30:00Z, the text the insert test expects. name and
  // completed_at stay unset and are journalled as null.
  c.starts_at = Timestamp::from_parts(1714555800, 0);
  c.ends_at = Timestamp::from_parts(1715555800, 0);
  return c;
}

TEST_F(JournalTest, InsertsUpdatesAndDeletesOfRecords) {
  Cycle before = sample_cycle();
  Cycle after = before;
  // The only difference between the two cycles, so the update entry must hold this one field.
  after.completed_at = Timestamp::from_parts(1715000000, 0);
  in_transaction([&](sqlite::Connection& conn) {
    ASSERT_TRUE(record_insert_op(conn, "w1", "c1", before));
    ASSERT_TRUE(record_update_op(conn, "w1", "c1", before, before));  // nothing changed: no entry
    ASSERT_TRUE(record_update_op(conn, "w1", "c1", before, after));
    ASSERT_TRUE(record_delete_op(conn, "w1", "cycles", "c1"));
  });
  auto all = entries();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].op, "insert");
  // The insert lists unset fields as null, while the update below holds only what changed.
  EXPECT_EQ(fields_of(all[0].payload),
            (std::vector<std::string>{"id=\"c1\"", "teamId=\"t1\"", "number=3", "name=null",
                                      "startsAt=\"2024-05-01T09:30:00Z\"", "endsAt=\"2024-05-12T23:16:40Z\"",
                                      "completedAt=null"}));
  EXPECT_EQ(all[1].op, "update");
  EXPECT_EQ(fields_of(all[1].payload), (std::vector<std::string>{"completedAt=\"2024-05-06T12:53:20Z\""}));
  EXPECT_EQ(all[2].op, "delete");
  // A delete carries no fields, but its payload is still a readable list.
  EXPECT_EQ(all[2].payload, "[]");
  for (const Entry& e : all) {
    EXPECT_EQ(e.workspace, "w1");
    EXPECT_EQ(e.entity, "cycles");
    EXPECT_EQ(e.entity_id, "c1");
  }
}

TEST_F(JournalTest, EveryFieldOfAnEntryCarriesItsClock) {
  in_transaction([&](sqlite::Connection& conn) { ASSERT_TRUE(record_insert_op(conn, "w1", "c1", sample_cycle())); });
  auto lock = store().lock();
  auto st = lock->conn().prepare("SELECT payload, hlc_wall, hlc_counter, device_id FROM sync_ops");
  // The outer value is the outcome of the read, the inner one the row itself; the pair holds the
  // payload and the entry's clock.
  auto entry = st->first(row_to_journal_entry).value().value();
  auto ops = json::from_text<std::vector<FieldOp>>(entry.first).value();
  ASSERT_FALSE(ops.empty());
  for (const FieldOp& op : ops) EXPECT_EQ(op.at, entry.second) << op.field;
}

TEST_F(JournalTest, LinksAreTheWholeOutgoingSetInOrder) {
  // The links of a are inserted out of order, and the one from b to a is incoming for a, so it
  // must not show up in a's set.
  exec(R"sql(
    INSERT INTO users VALUES ('u', 'a@x', 'A', NULL, 't');
    INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w', 'W', 'w', 't', 't');
    INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('t', 'w', 'T', 'ENG', 't', 't');
    INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s', 't', 'Todo', 'unstarted', 'c', 'a0');
    INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, created_at, updated_at)
      VALUES ('a', 'w', 't', 1, 'a', 's', 'none', 'u', 'a0', 't', 't'), ('b', 'w', 't', 2, 'b', 's', 'none', 'u', 'a1', 't', 't'),
             ('c', 'w', 't', 3, 'c', 's', 'none', 'u', 'a2', 't', 't');
    INSERT INTO issue_relations VALUES ('a', 'c', 'relates', 't'), ('a', 'b', 'relates', 't'), ('a', 'b', 'blocks', 't'),
                                       ('b', 'a', 'duplicates', 't');
  )sql");
  // Only the issue id is passed, so the workspace w of the entry has to be found from the issue's
  // row.
  in_transaction([&](sqlite::Connection& conn) { ASSERT_TRUE(record_issue_links_op(conn, "a")); });
  // Takes away b's only outgoing link. The entry then has to say links=[], since the set is
  // written whole and an entry without the field would tell nothing of the removal.
  exec("DELETE FROM issue_relations WHERE from_issue_id = 'b'");
  in_transaction([&](sqlite::Connection& conn) { ASSERT_TRUE(record_issue_links_op(conn, "b")); });

  auto all = entries();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].workspace, "w");
  EXPECT_EQ(all[0].op, "update");
  // Sorted by target, then by kind: b blocks, b relates, c relates.
  EXPECT_EQ(fields_of(all[0].payload),
            (std::vector<std::string>{R"(links=[{"to":"b","kind":"blocks"},{"to":"b","kind":"relates"},)"
                                      R"({"to":"c","kind":"relates"}])"}));
  EXPECT_EQ(fields_of(all[1].payload), (std::vector<std::string>{"links=[]"}));

  auto lock = store().lock();
  auto missing = record_issue_links_op(lock->conn(), "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Db);
}

SyncOp op_for(const char* workspace, const char* entity, Hlc at) {
  SyncOp op;
  // The id and seq are set so that the tests can tell that neither is taken over into the journal.
  op.id = "ignored";
  op.seq = 5;
  op.workspace_id = workspace;
  op.entity = entity;
  op.entity_id = "e1";
  op.op = OpKind::Update;
  op.fields.push_back(FieldOp{"name", "x", at});
  op.at = at;
  return op;
}

TEST_F(JournalTest, PendingEntriesOfOneWorkspaceOldestFirst) {
  ASSERT_TRUE(record_sync_ops(store(), {op_for("w1", "teams", make_hlc(20, 0, "b")),
                                        op_for("w2", "teams", make_hlc(5, 0, "a")),
                                        op_for("w1", "labels", make_hlc(10, 1, "a")),
                                        op_for("w1", "views", make_hlc(20, 0, "a"))}));
  auto pending = pending_sync_ops(store(), "w1", 200).value();
  std::vector<std::string> order;
  for (const SyncOp& op : pending) order.push_back(op.entity + "@" + op.at.device);
  // The clocks are 10/1/a, 20/0/a and 20/0/b: where wall and counter are equal the device decides,
  // so views comes before teams. The entry of w2 at wall 5 is left out.
  EXPECT_EQ(order, (std::vector<std::string>{"labels@a", "views@a", "teams@b"}));
  for (const SyncOp& op : pending) {
    EXPECT_NE(op.id, "ignored");  // every entry gets a fresh id
    EXPECT_EQ(op.seq, std::nullopt);
    EXPECT_EQ(op.sealed, std::nullopt);
    EXPECT_EQ(op.fields.size(), 1u);
  }
  EXPECT_TRUE(pending_sync_ops(store(), "w1", 0).value().empty());
  EXPECT_EQ(pending_sync_ops(store(), "w1", 1).value().size(), 1u);

  // An id that matches no entry is no error, and neither is an empty list.
  ASSERT_TRUE(mark_sync_ops_pushed(store(), {pending[0].id, "no-such-entry"}));
  ASSERT_TRUE(mark_sync_ops_pushed(store(), {}));
  EXPECT_EQ(pending_sync_ops(store(), "w1", 200).value().size(), 2u);
  auto lock = store().lock();
  auto pushed = lock->conn().prepare("SELECT pushed_at FROM sync_ops WHERE pushed_at IS NOT NULL");
  auto at = pushed->first([](const sqlite::Row& r) { return r.text(0); }).value().value();
  // Date, space, time and offset make 25 characters, with the space at index 10; a fraction of a
  // second makes the text longer.
  EXPECT_EQ(at.size() >= 25 && at[10] == ' ' && at.ends_with("+00:00"), true) << at;
}

TEST_F(JournalTest, RecordingManyOpsIsAllOrNothing) {
  ASSERT_TRUE(record_sync_ops(store(), {}));
  // The trigger refuses one kind of entry, so of the two ops below the first could be stored and
  // the second could not.
  exec("CREATE TRIGGER refuse BEFORE INSERT ON sync_ops WHEN NEW.entity = 'boom' BEGIN SELECT RAISE(ABORT, 'no'); END");
  auto s = record_sync_ops(store(), {op_for("w1", "teams", make_hlc(1, 0, "a")), op_for("w1", "boom", make_hlc(2, 0, "a"))});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), ErrorKind::Db);
  // Zero rows means that the acceptable op was not kept without the refused one.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(JournalTest, AnUnreadablePendingEntryFailsTheWholeRead) {
  ASSERT_TRUE(record_sync_ops(store(), {op_for("w1", "teams", make_hlc(1, 0, "a"))}));
  // The payload is valid JSON but an object, not a list, and the NULL at the end leaves the entry
  // pending.
  exec("INSERT INTO sync_ops VALUES ('bad', 'w1', 'teams', 'x', 'update', '{\"not\":\"a list\"}', 2, 0, 'a', NULL)");
  auto pending = pending_sync_ops(store(), "w1", 10);
  // A readable entry is pending too, yet the call answers with an error and no partial list.
  ASSERT_FALSE(pending);
  EXPECT_EQ(pending.error().kind(), ErrorKind::Db);
  EXPECT_NE(pending.error().display().find("Conversion error from type Text at index: 0, unreadable op: "),
            std::string::npos)
      << pending.error().display();
}

}  // namespace
}  // namespace wenlo
