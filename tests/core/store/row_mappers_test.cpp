/*
 * Checks how rows read from SQLite become records: which stored forms are accepted, and what error
 * a refused row carries. Many tests hand a literal SELECT to the map helper, which prepares it,
 * steps to the first row and passes that row to the mapper under test, so odd values can be tried
 * without a table's constraints in the way. Other tests first insert real rows with exec, which
 * ties them to the schema's column order and defaults. Some mappers are given named columns and
 * others bare values in a fixed order, so a query's aliases matter for the former and its order
 * for the latter.
 */
#include "core/store/row_mappers.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/store/settings.hpp"
#include "core/store/store_fixture.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/journal.hpp"

namespace wenlo {
namespace {

class RowMappersTest : public test::StoreFixture {
 protected:
  // Maps the first row of `sql` with `mapper`.
  template <class F>
  auto map(const std::string& sql, F mapper) {
    // The lock, the statement and the row are locals, so they stay alive until the mapper has
    // returned. The mapped record must own its data, because the statement is gone once this
    // function ends.
    auto lock = store().lock();
    auto st = lock->conn().prepare(sql);
    // A non-fatal check is used because googletest's ASSERT macros only compile in functions
    // returning void. exec below returns void and can therefore stop on failure.
    EXPECT_TRUE(st) << sql << ": " << st.error().display();
    auto row = st->next();
    // The first half catches a step that failed, the second a query that ran but gave no row.
    EXPECT_TRUE(row && *row) << sql;
    return mapper(**row);
  }
  void exec(const std::string& sql) {
    auto lock = store().lock();
    ASSERT_TRUE(lock->conn().execute_batch(sql)) << sql;
  }
};

// These four columns take indexes 0 to 3. The query that uses them adds the flag and the two
// timestamps.
constexpr const char* kWorkspaceColumns = "'w1' AS id, 'Home' AS name, 'home' AS slug, NULL AS icon";

TEST_F(RowMappersTest, BothTimestampFormsNameTheSameInstant) {
  // The form without an offset is read as UTC, and 11:30 at +02:00 is 09:30 UTC, so the four
  // strings name one instant.
  const char* forms[] = {"2024-05-01T09:30:00Z", "2024-05-01 09:30:00+00:00", "2024-05-01 09:30:00",
                         "2024-05-01 11:30:00+02:00"};
  for (const char* form : forms) {
    auto w = map(std::string("SELECT ") + kWorkspaceColumns + ", 2 AS e2ee_enabled, '" + form +
                     "' AS created_at, '2024-05-01 09:30:00.5+00:00' AS updated_at",
                 row_to_workspace);
    ASSERT_TRUE(w) << form << ": " << w.error().display();
    EXPECT_EQ(w->created_at, Timestamp::from_parts(1714555800, 0)) << form;
    // A fraction is kept as nanoseconds: .5 of a second becomes 500000000 beside the same whole
    // seconds.
    EXPECT_EQ(w->updated_at, Timestamp::from_parts(1714555800, 500000000));
    EXPECT_TRUE(w->e2ee_enabled);  // any non-zero flag is true
    EXPECT_EQ(w->icon, std::nullopt);
  }
}

// Each bad value fails the whole row as a Db error naming what went wrong.
TEST_F(RowMappersTest, ValuesOfTheWrongKindFailTheRow) {
  struct Case {
    const char* columns;
    const char* message;  // the end of the shown text
  };
  // The first two rows also hold 't' as created_at, which is no timestamp either. Their expected
  // messages therefore show that the name and the flag are refused before created_at is read. The
  // text '0' is refused as a flag although it looks like a number, so there is no silent
  // conversion from text.
  const Case cases[] = {
      {"NULL AS name, 0 AS e2ee_enabled, 't' AS created_at", "holds null where text is required"},
      {"'n' AS name, '0' AS e2ee_enabled, 't' AS created_at", "holds text where an integer is required"},
      {"'n' AS name, 0 AS e2ee_enabled, 'yesterday' AS created_at",
       "Conversion error from type Text at index: 5, not a stored timestamp: yesterday"},
      {"'n' AS name, 0 AS e2ee_enabled", "no column named created_at"},
  };
  for (const Case& c : cases) {
    // The order of columns fixes the index in the third message: id, slug and icon are 0 to 2,
    // name is 3, the flag is 4 and created_at is 5. Adding a column in front would change the
    // expected text.
    auto w = map(std::string("SELECT 'w1' AS id, 'home' AS slug, NULL AS icon, ") + c.columns +
                     ", '2024-01-01 00:00:00+00:00' AS updated_at",
                 row_to_workspace);
    ASSERT_FALSE(w) << c.columns;
    EXPECT_EQ(w.error().kind(), ErrorKind::Db);
    EXPECT_TRUE(w.error().display().ends_with(c.message)) << w.error().display();
  }
}

TEST_F(RowMappersTest, UnknownEnumerationWordsFailWithTheParsersMessage) {
  auto s = map("SELECT 's' AS id, 't' AS team_id, 'Done' AS name, 'finished' AS kind, 'c' AS color, 'a0' AS position, "
               "'' AS icon",
               row_to_workflow_state);
  ASSERT_FALSE(s);
  // The index here is 0 although kind is the column at index 3. For unknown words the number does
  // not locate the column, unlike the timestamp message, so the word and the type name have to
  // identify the fault.
  EXPECT_EQ(s.error().display(),
            "database error: Conversion error from type Text at index: 0, finished is not a valid StateKind");
  auto ok = map("SELECT 's' AS id, 't' AS team_id, 'Done' AS name, 'canceled' AS kind, 'c' AS color, 'a0' AS position, "
                "'' AS icon",
                row_to_workflow_state);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind, StateKind::Canceled);
}

TEST_F(RowMappersTest, StoredRowsOfTheOrganisationMapFieldForField) {
  // The first three inserts name no columns, so they must list a value for every column in the
  // table's order. A new column in one of those tables breaks them. The last insert names its
  // columns in order to leave icon out.
  exec(R"sql(
    INSERT INTO users VALUES ('u', 'a@x', 'Ann', NULL, '2024-01-01 00:00:00+00:00');
    INSERT INTO workspaces VALUES ('w', 'W', 'w', 'star', 1, '2024-01-01T00:00:00Z', '2024-01-02 00:00:00+00:00');
    INSERT INTO teams VALUES ('t', 'w', 'Eng', 'ENG', NULL, '#f00', 7, '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s', 't', 'Todo', 'unstarted', '#fff', 'a0');
  )sql");
  auto u = map("SELECT * FROM users", row_to_user).value();
  EXPECT_EQ(u.display_name, "Ann");
  EXPECT_EQ(u.avatar_url, std::nullopt);
  auto w = map("SELECT * FROM workspaces", row_to_workspace).value();
  EXPECT_EQ(w.icon, std::optional<std::string>("star"));
  EXPECT_TRUE(w.e2ee_enabled);
  auto t = map("SELECT * FROM teams", row_to_team).value();
  EXPECT_EQ(t.next_issue_number, 7);
  EXPECT_EQ(t.color, std::optional<std::string>("#f00"));
  EXPECT_EQ(t.icon, std::nullopt);
  auto s = map("SELECT * FROM workflow_states", row_to_workflow_state).value();
  EXPECT_EQ(s.icon, "");  // written before column icons: the kind's own
  EXPECT_EQ(s.kind, StateKind::Unstarted);
}

TEST_F(RowMappersTest, WorkspacesAreListedByNameThenId) {
  // The rows go in as b, a, c so that insertion order cannot pass for the right answer. Alpha puts
  // c first, and the two rows called Same are then settled by id, a before b.
  exec(R"sql(
    INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES
      ('b', 'Same', 's1', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'),
      ('a', 'Same', 's2', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'),
      ('c', 'Alpha', 's3', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
  )sql");
  auto list = load_workspaces(store()).value();
  std::vector<std::string> ids;
  for (const auto& w : list) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"}));
}

// Any mapper, with only its outcome kept.
template <class F>
std::function<Status(const sqlite::Row&)> outcome(F mapper) {
  // Mappers return different record types. Dropping the value and keeping only success or the
  // error gives them one signature, so a single table can hold them all.
  return [mapper](const sqlite::Row& row) -> Status {
    auto v = mapper(row);
    if (!v) return fail(v.error());
    return {};
  };
}

constexpr const char* kConversion = "database error: Conversion error from type Text at index: 0, ";

// Unknown words and JSON the readers refuse fail the row with the column's
// message behind the conversion-failure text.
TEST_F(RowMappersTest, UnreadableValuesNameTheirColumn) {
  // Only the priority is meant to be at fault, yet the 't' timestamps would not parse either. The
  // expected message relies on the mapper reading priority before them.
  const std::string issue =
      "SELECT 'i' AS id, 'w' AS workspace_id, 't' AS team_id, 1 AS number, 'x' AS title, '' AS description, "
      "'s' AS state_id, 'critical' AS priority, NULL AS estimate, NULL AS assignee_id, 'u' AS creator_id, "
      "NULL AS parent_id, NULL AS project_id, NULL AS cycle_id, NULL AS milestone_id, NULL AS start_date, "
      "NULL AS due_date, 'a0' AS position, 't' AS created_at, 't' AS updated_at, NULL AS completed_at, "
      "NULL AS archived_at, 'app' AS via";
  // Four leading values without aliases, since this mapper reads by position. Each case appends
  // the trigger, the conditions and the actions, in that order.
  const std::string rule = "SELECT 'r', 't', 'n', 1, ";
  struct Case {
    std::string sql;
    std::function<Status(const sqlite::Row&)> map;
    std::string message;  // "" for a row that maps
  };
  // Broken JSON and JSON of the wrong shape give different messages: 'not json' as conditions is
  // an unreadable rule, while '{}' parses but is no list and is reported as unreadable conditions.
  // Several queries stop soon after the bad value, so a mapper that read a later column first
  // could fail with another message.
  const Case cases[] = {
      {issue, outcome(row_to_issue), "critical is not a valid Priority"},
      {"SELECT 'p' AS id, 'w' AS workspace_id, 'P' AS name, '' AS description, 'started' AS status",
       outcome(row_to_project), "started is not a valid ProjectStatus"},
      {"SELECT 'r' AS id, 'w' AS workspace_id, 't' AS team_id, 'x' AS template_id, 'yearly' AS cadence",
       outcome(row_to_recurrence), "yearly is not a valid Cadence"},
      {rule + R"('{"kind":"created"}', '[]', '[]')", outcome(row_to_automation), ""},
      {rule + R"('{"kind":"created"}', 'not json', '[]')", outcome(row_to_automation), "unreadable rule: "},
      {rule + R"('{"kind":"created"}', '{}', '[]')", outcome(row_to_automation), "unreadable conditions: "},
      {rule + R"('{"kind":"created"}', '[]', '"x"')", outcome(row_to_automation), "unreadable actions: "},
      {rule + R"('{"kind":"explode"}', '[]', '[]')", outcome(row_to_automation), "unreadable trigger: "},
      {"SELECT '[1]' AS payload, 't' AS id, 'w' AS workspace_id, NULL AS team_id, 'n' AS name", outcome(row_to_template),
       "unreadable template: "},
      {"SELECT 'nope' AS spec, 'v' AS id, 'w' AS workspace_id, NULL AS team_id, 'o' AS owner_id, 'n' AS name, "
       "NULL AS description",
       outcome(row_to_view), "unreadable view: "},
      {R"(SELECT '{"kind":"renamed"}' AS payload, 'a' AS id, 'i' AS issue_id, 'u' AS actor_id)",
       outcome(row_to_activity), "unreadable activity: "},
      {R"(SELECT 'n', 'i', 'eng', 1, 'T', NULL, NULL, '{"kind":"waved"}', 't', NULL)", outcome(row_to_notification),
       "unreadable update: "},
      {"SELECT 'o', 'w', 'issues', 'i', 'upsert', '[]', 1, 0, 'd'", outcome(row_to_sync_op),
       "upsert is not a valid OpKind"},
      {"SELECT 'o', 'w', 'issues', 'i', 'update', '{}', 1, 0, 'd'", outcome(row_to_sync_op), "unreadable op: "},
  };
  for (const Case& c : cases) {
    Status s = map(c.sql, c.map);
    // The row that maps is handled first, because the checks below demand a failure. It shows that
    // the shared rule prefix is valid and that the faults come from the appended values.
    if (c.message.empty()) {
      EXPECT_TRUE(s) << c.sql << ": " << s.error().display();
      continue;
    }
    ASSERT_FALSE(s) << c.sql;
    EXPECT_EQ(s.error().kind(), ErrorKind::Db);
    // Only the start is compared, since the JSON messages go on with detail from the reader.
    EXPECT_TRUE(s.error().display().starts_with(kConversion + c.message)) << s.error().display();
  }
}

TEST_F(RowMappersTest, StickyGeometryNeedsAllFourInRange) {
  const std::string rest =
      ", 's' AS id, 'w' AS workspace_id, 'u' AS owner_id, 'checklist' AS kind, 'T' AS title, 1 AS title_edited, "
      "'' AS content, '[]' AS boxes, 'yellow' AS theme, NULL AS issue_id, 0 AS pinned, 5 AS dismissed, "
      "'2024-01-01 00:00:00+00:00' AS created_at, '2024-01-01 00:00:00+00:00' AS updated_at";
  struct Case {
    const char* geometry;
    bool maps;
    std::optional<StickyGeometry> expected;
  };
  // The limits are those of 32-bit numbers, signed for x and y and unsigned for width and height.
  // 4294967295 is the largest height that fits, 2147483648 is one more than x can hold, and -1
  // cannot be a width. A single null among the four is no error: the sticky maps without geometry.
  const Case cases[] = {
      {"-10 AS x, 20 AS y, 300 AS width, 4294967295 AS height", true, StickyGeometry{-10, 20, 300, 4294967295u}},
      {"10 AS x, 20 AS y, 300 AS width, NULL AS height", true, std::nullopt},
      {"NULL AS x, NULL AS y, NULL AS width, NULL AS height", true, std::nullopt},
      {"2147483648 AS x, 0 AS y, 1 AS width, 1 AS height", false, std::nullopt},
      {"0 AS x, 0 AS y, -1 AS width, 1 AS height", false, std::nullopt},
  };
  for (const Case& c : cases) {
    auto sticky = map(std::string("SELECT ") + c.geometry + rest, row_to_sticky);
    ASSERT_EQ(sticky.has_value(), c.maps) << c.geometry;
    if (!c.maps) {
      EXPECT_TRUE(sticky.error().display().ends_with("is out of range")) << sticky.error().display();
      continue;
    }
    EXPECT_EQ(sticky->geometry.has_value(), c.expected.has_value()) << c.geometry;
    if (c.expected) {
      // The first case reaches this point with x at -10 and height at 4294967295, so a sign lost
      // on one or a signed read of the other would show here.
      EXPECT_EQ(sticky->geometry->x, c.expected->x);
      EXPECT_EQ(sticky->geometry->height, c.expected->height);
    }
    EXPECT_EQ(sticky->kind, StickyKind::Checklist);
    EXPECT_TRUE(sticky->dismissed);  // any non-zero flag
  }
}

TEST_F(RowMappersTest, ReadingOneStickyAnswersNothingForAnUnknownId) {
  exec(R"sql(
    INSERT INTO users VALUES ('u', 'a@x', 'A', NULL, 't');
    INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w', 'W', 'w', 't', 't');
    INSERT INTO stickies (id, workspace_id, owner_id, kind, x, y, width, height, created_at, updated_at)
      VALUES ('s', 'w', 'u', 'note', 1, 2, 3, 4, '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
  )sql");
  // read_sticky takes a connection rather than the store, so the caller holds the lock across both
  // reads.
  auto lock = store().lock();
  auto found = read_sticky(lock->conn(), "s").value();
  ASSERT_TRUE(found);
  // The insert names neither theme nor boxes, so these two values are defaults.
  EXPECT_EQ(found->theme, "yellow");
  EXPECT_EQ(found->boxes, "");
  EXPECT_EQ(found->geometry->width, 3u);
  // A missing row is a success holding nothing, not an error, so callers have to test the inner
  // optional before using the sticky.
  EXPECT_EQ(read_sticky(lock->conn(), "nope").value(), std::nullopt);
}

TEST_F(RowMappersTest, NotificationsCarryTheirTasksReference) {
  auto n = map(R"(SELECT 'n', 'i', 'eng', 142, 'Fix it', NULL, NULL, '{"kind":"assigned"}', )"
               R"('2024-01-01 00:00:00+00:00', '2024-01-02T00:00:00Z')",
               row_to_notification)
               .value();
  // The reference is built from two columns: the team key eng is put in upper case and joined to
  // the number 142.
  EXPECT_EQ(n.issue_reference, "ENG-142");
  EXPECT_EQ(n.issue_title, "Fix it");
  EXPECT_EQ(n.actor_id, std::nullopt);  // the account is gone
  EXPECT_EQ(n.actor_name, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<update::Assigned>(n.kind));
  // 1704153600 is midnight UTC on 2 January 2024, read from the form that ends in Z.
  EXPECT_EQ(n.read_at, Timestamp::from_parts(1704153600, 0));
}

TEST_F(RowMappersTest, JournalRowsHaveNoSeqNorSealAndKeepTheLowCounterBits) {
  auto op = map(R"(SELECT 'o', 'w', 'issues', 'i', 'update', '[{"field":"title","value":"x",)"
                R"("at":{"wall":7,"counter":1,"device":"d"}}]', 7, 4294967301, 'd')",
                row_to_sync_op)
                .value();
  EXPECT_EQ(op.seq, std::nullopt);
  EXPECT_EQ(op.sealed, std::nullopt);
  EXPECT_EQ(op.op, OpKind::Update);
  // 4294967301 is 2^32 + 5, so keeping the low 32 bits leaves 5. The stamp comes from the row's
  // own columns, not from the field entry, whose counter is 1.
  EXPECT_EQ(op.at, make_hlc(7, 5, "d"));
  ASSERT_EQ(op.fields.size(), 1u);
  EXPECT_EQ(op.fields[0].field, "title");

  // The merge's read of a row's entries is strict about the counter instead.
  auto entry = map("SELECT '[]', 7, 4294967301, 'd'", row_to_journal_entry);
  EXPECT_FALSE(entry);
}

TEST_F(RowMappersTest, ListedFilesAndPicturesLeaveTheirBytesUnread) {
  exec(R"sql(
    INSERT INTO users VALUES ('u', 'a@x', 'A', NULL, 't');
    INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w', 'W', 'w', 't', 't');
    INSERT INTO projects (id, workspace_id, name, status, position, created_at, updated_at) VALUES ('p', 'w', 'P', 'planned', 'a0', 't', 't');
    INSERT INTO attachments VALUES ('a', 'w', 'p', NULL, 'f.txt', 'text/plain', 2, 'aGk=', '2024-01-01T00:00:00.5+00:00');
    INSERT INTO stickies (id, workspace_id, owner_id, kind, created_at, updated_at) VALUES ('s', 'w', 'u', 'note', 't', 't');
    INSERT INTO note_images VALUES ('m', 's', '', 'image/png', x'0102030405', 3, '2024-01-01 00:00:00+00:00');
  )sql");
  auto a = map("SELECT * FROM attachments", row_to_attachment_with_data).value();
  EXPECT_EQ(a.first.created_at, "2024-01-01T00:00:00.5+00:00");  // as stored
  EXPECT_EQ(a.first.project_id, std::optional<std::string>("p"));
  EXPECT_EQ(a.first.size, 2u);
  EXPECT_EQ(a.second, "aGk=");
  // SQLite computes length(bytes) under the alias size, so the mapper gets the number 5 and not
  // the blob. The record's bytes field is that count.
  auto m = map("SELECT id, sticky_id, name, mime, length(bytes) AS size, position, created_at FROM note_images",
               row_to_note_image)
               .value();
  EXPECT_EQ(m.bytes, 5u);
  EXPECT_EQ(m.position, 3);
  // Read by position. A null end time maps to an empty optional and does not fail the row.
  auto t = map("SELECT 'e', 'i', 'u', '2024-01-01 00:00:00+00:00', NULL, 'note'", row_to_time_entry).value();
  EXPECT_EQ(t.ended_at, std::nullopt);
  EXPECT_EQ(t.note, "note");
}

}  // namespace
}  // namespace wenlo
