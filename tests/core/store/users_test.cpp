/*
 * These tests cover writing and loading users, listing the people of a workspace, and moving
 * everything from one user id to another. The last part takes up most of the code: its fixture
 * names the old user throughout the schema, calls rekey_user, and counts what each id is named by
 * afterwards. References held by foreign keys are found by asking the database for them. Ids
 * inside rules, saved views and settings have no such key and get a test of their own. Two timers
 * that end up with one owner are handled as a separate set of cases.
 */
#include <gtest/gtest.h>

#include "core/base/clock.hpp"
#include "core/json/text.hpp"
#include "core/messages/args.hpp"
#include "core/model/view.hpp"
#include "core/model/workspace.hpp"
#include "core/records/users.hpp"
#include "core/store/board_fixture.hpp"
#include "core/store/journal_entries.hpp"
#include "core/records/rules.hpp"
#include "core/store/settings.hpp"
#include "core/store/stored_time.hpp"

namespace wenlo {
namespace {

// The creation time is fixed, so a test that cares about it can tell a kept time from a replaced
// one.
User user(const std::string& id, const std::string& email, const std::string& name) {
  return User{id, email, name, std::nullopt, Timestamp::from_parts(1'700'000'000, 0)};
}

class UsersTest : public test::BoardFixture {
 protected:
  std::vector<std::string> names(const std::vector<User>& users) {
    std::vector<std::string> out;
    for (const User& u : users) out.push_back(u.display_name);
    return out;
  }
};

// A second upsert with the same id overwrites the address, name and picture but keeps the first
// creation time.
TEST_F(UsersTest, UpsertKeepsTheCreationTimeAndTakesTheRest) {
  User dee = user("u-dee", "dee@example.com", "Dee");
  ASSERT_TRUE(upsert_user(store(), dee));
  User changed = user("u-dee", "dee@elsewhere.org", "Dee D.");
  changed.avatar_url = "https://example.com/dee.png";
  // Deliberately different from the first time, so the check below fails if the upsert copies it.
  changed.created_at = Timestamp::from_parts(1'800'000'000, 0);
  ASSERT_TRUE(upsert_user(store(), changed));
  User stored = load_user(store(), "u-dee").value();
  EXPECT_EQ(stored.email, "dee@elsewhere.org");
  EXPECT_EQ(stored.display_name, "Dee D.");
  EXPECT_EQ(stored.avatar_url, changed.avatar_url);
  EXPECT_EQ(stored.created_at, dee.created_at);

  // The upsert settles a clash of ids, not of addresses: this address belongs to another row, so
  // the write fails as a database error instead of changing that row.
  EXPECT_EQ(upsert_user(store(), user("u-eve", "ana@example.com", "Eve")).error().kind(), ErrorKind::Db);
  auto missing = load_user(store(), "u-nobody");
  ASSERT_FALSE(missing);
  EXPECT_STREQ(missing.error().entity(), "user");
  // Writing users through upsert_user leaves no trace in the journal, even after three successful
  // or failed calls.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

// Work in the workspace counts, membership does not. Eve belongs to the team and the workspace but
// has done nothing there, so she is left out. Fay filed a task in w2 and appears only in that
// list.
TEST_F(UsersTest, WorkspacePeopleAreThoseWhoFiledOwnedOrCommented) {
  ASSERT_TRUE(upsert_user(store(), user("u-dee", "dee@example.com", "Ana")));  // same name: id breaks the tie
  ASSERT_TRUE(upsert_user(store(), user("u-eve", "eve@example.com", "Eve")));
  ASSERT_TRUE(upsert_user(store(), user("u-fay", "fay@example.com", "Fay")));
  insert_task("i1", 1);  // filed by Ana
  insert_task("i2", 2);
  // Dee's only link is an archived task and Cai's only link is a deleted comment. Both must still
  // be listed, since the people behind old work have to be found by name.
  exec(R"sql(
    UPDATE issues SET assignee_id = 'u-dee', archived_at = '2024-02-01 00:00:00+00:00' WHERE id = 'i2';
    INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at, deleted_at)
      VALUES ('c1', 'i1', 'u-cai', '', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00',
              '2024-01-02 00:00:00+00:00');
    INSERT INTO team_members (team_id, user_id, joined_at) VALUES ('t1', 'u-eve', '2024-01-01 00:00:00+00:00');
    INSERT INTO workspace_members (workspace_id, user_id, role, joined_at)
      VALUES ('w1', 'u-eve', 'member', '2024-01-01 00:00:00+00:00');
    INSERT INTO workspaces (id, name, slug, created_at, updated_at)
      VALUES ('w2', 'Else', 'else', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at)
      VALUES ('t2', 'w2', 'Else', 'ELS', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s2', 't2', 'To do', 'unstarted', '#1', 'a0');
    INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, created_at, updated_at)
      VALUES ('i9', 'w2', 't2', 1, 'Else', 's2', 'none', 'u-fay', 'a0', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
  )sql");
  auto people = load_workspace_people(store(), kWorkspace).value();
  // Ana, Dee and Cai. Dee's display name is also Ana, so the order is by name and then id: u-ana
  // comes before u-dee.
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[0].id, kAna);
  EXPECT_EQ(people[1].id, "u-dee");
  EXPECT_EQ(people[2].id, kCai);
  EXPECT_EQ(names(load_workspace_people(store(), "w2").value()), std::vector<std::string>{"Fay"});
  // An unknown workspace gives an empty list, not an error.
  EXPECT_TRUE(load_workspace_people(store(), "w9").value().empty());
}

// The starting point for moving u-old to u-new. Ben is there as a bystander whose rows must come
// through unchanged.
class RekeyTest : public UsersTest {
 protected:
  static constexpr const char* kOld = "u-old";
  static constexpr const char* kNew = "u-new";
  // Holds its own SQL quotes, so it can be joined into a statement as it is.
  static constexpr const char* kT = "'2024-01-01 00:00:00+00:00'";

  // The old user named in every column that can name a user; the new user
  // already following the same task and in the same workspace and team.
  void SetUp() override {
    UsersTest::SetUp();
    insert_task("i1", 1);
    std::string t = kT;
    // The old user fills 14 column places, with the task and the notifications giving two each.
    // The new user fills three: a membership of the workspace, one of the team and a follow. Those
    // three would clash with the old user's rows if the ids were simply rewritten. The membership
    // and follow rows are given without column names, so their values must keep the order of the
    // tables' columns.
    exec("INSERT INTO users (id, email, display_name, created_at) VALUES ('u-old', 'you@local', 'You', " + t + "),"
         " ('u-new', 'new@example.com', 'New', " + t + ");"
         "UPDATE issues SET creator_id = 'u-old', assignee_id = 'u-old';"
         "INSERT INTO workspace_members VALUES ('w1', 'u-old', 'owner', " + t + "), ('w1', 'u-new', 'member', " + t +
         "), ('w1', 'u-ben', 'member', " + t + ");"
         "INSERT INTO team_members VALUES ('t1', 'u-old', " + t + "), ('t1', 'u-new', " + t + ");"
         "INSERT INTO subscriptions VALUES ('i1', 'u-old', " + t + "), ('i1', 'u-new', " + t + "), ('i1', 'u-ben', " +
         t + ");"
         "INSERT INTO invites (id, workspace_id, email, role, token, invited_by, expires_at, created_at)"
         " VALUES ('inv1', 'w1', 'x@example.com', 'member', 'tok', 'u-old', " + t + ", " + t + ");"
         "INSERT INTO projects (id, workspace_id, name, status, lead_id, position, created_at, updated_at)"
         " VALUES ('p1', 'w1', 'Launch', 'planned', 'u-old', 'a0', " + t + ", " + t + ");"
         "INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at)"
         " VALUES ('c1', 'i1', 'u-old', 'Hi', " + t + ", " + t + ");"
         "INSERT INTO activities (id, issue_id, actor_id, payload, created_at)"
         " VALUES ('a1', 'i1', 'u-old', '{\"kind\":\"created\"}', " + t + ");"
         "INSERT INTO views (id, workspace_id, owner_id, name, spec, position, created_at, updated_at)"
         " VALUES ('v1', 'w1', 'u-old', 'Mine', '{}', 'a0', " + t + ", " + t + ");"
         "INSERT INTO stickies (id, workspace_id, owner_id, kind, created_at, updated_at)"
         " VALUES ('st1', 'w1', 'u-old', 'note', " + t + ", " + t + ");"
         "INSERT INTO notifications (id, workspace_id, user_id, issue_id, actor_id, payload, created_at)"
         " VALUES ('n1', 'w1', 'u-old', 'i1', 'u-ben', '{\"kind\":\"assigned\"}', " + t + "),"
         " ('n2', 'w1', 'u-ben', 'i1', 'u-old', '{\"kind\":\"assigned\"}', " + t + ");"
         "INSERT INTO time_entries (id, issue_id, user_id, started_at, ended_at, created_at)"
         " VALUES ('te1', 'i1', 'u-old', " + t + ", '2024-01-01 01:00:00+00:00', " + t + ");");
  }

  // Every (table, column) of the schema that refers to users.
  std::vector<std::pair<std::string, std::string>> user_columns() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& table : texts("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
      for (const std::string& column :
           texts("SELECT \"from\" FROM pragma_foreign_key_list('" + table + "') WHERE \"table\" = 'users'"))
        out.emplace_back(table, column);
    }
    return out;
  }
  // Counts column by column, so a row that names the user twice counts twice: task i1 gives two,
  // as creator and as assignee.
  std::int64_t naming(const std::string& id) {
    std::int64_t n = 0;
    for (const auto& [table, column] : user_columns())
      n += query_integer("SELECT count(*) FROM " + table + " WHERE " + column + " = '" + id + "'");
    return n;
  }
};

TEST_F(RekeyTest, EveryReferenceMovesAndDuplicatesAreDroppedExplicitly) {
  // Guards the fixture. A new column that refers to users makes this fail, a sign that the set-up
  // should also name the old user there; otherwise the move would go untested for it.
  ASSERT_EQ(user_columns().size(), 14u);
  // 14 places for the old id and three for the new make 17. After the move 14 are left, all naming
  // the new id.
  const std::int64_t before = naming(kOld) + naming(kNew);

  User account = user(kNew, "you@local", "Signed In");  // may take over the old user's e-mail
  // The old row still holds this address when the call begins, and two users cannot share one. It
  // therefore has to give the address up before the account is written, while the rows that refer
  // to it still need a user to point at.
  ASSERT_TRUE(rekey_user(store(), kOld, account)) << rekey_user(store(), kOld, account).error().display();

  EXPECT_EQ(naming(kOld), 0);
  // Three duplicate rows (a follow and two memberships) were dropped; nothing else was lost.
  EXPECT_EQ(naming(kNew), before - 3);
  EXPECT_EQ(load_user(store(), kOld).error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(load_user(store(), kNew).value().display_name, "Signed In");
  EXPECT_EQ(load_user(store(), kNew).value().email, "you@local");
  struct Count {
    const char* sql;
    std::int64_t want;
  };
  // The total above could hide a row that moved to the wrong place, so these look at tables one by
  // one. Two follows and two workspace memberships are left, the new user's and Ben's. An empty
  // sync_ops shows that the move itself is not journalled.
  const Count counts[] = {
      {"SELECT count(*) FROM views WHERE owner_id = 'u-new'", 1},
      {"SELECT count(*) FROM projects WHERE lead_id = 'u-new'", 1},
      {"SELECT count(*) FROM invites WHERE invited_by = 'u-new'", 1},
      {"SELECT count(*) FROM notifications WHERE user_id = 'u-new' AND actor_id = 'u-ben'", 1},
      {"SELECT count(*) FROM notifications WHERE user_id = 'u-ben' AND actor_id = 'u-new'", 1},
      {"SELECT count(*) FROM subscriptions", 2},
      {"SELECT count(*) FROM workspace_members", 2},
      {"SELECT count(*) FROM team_members", 1},
      {"SELECT count(*) FROM stickies WHERE owner_id = 'u-new'", 1},
      {"SELECT count(*) FROM time_entries WHERE user_id = 'u-new'", 1},
      {"SELECT count(*) FROM pragma_foreign_key_check", 0},
      {"SELECT count(*) FROM sync_ops", 0},
  };
  for (const Count& c : counts) EXPECT_EQ(query_integer(c.sql), c.want) << c.sql;
}

// With equal ids there is nothing to move. The membership must survive: treating the row as a
// duplicate of itself, or removing the old user at the end, would lose it.
TEST_F(RekeyTest, TheSameIdOnlyUpdatesTheUser) {
  ASSERT_TRUE(rekey_user(store(), kOld, user(kOld, "old@example.com", "Old")));
  User stored = load_user(store(), kOld).value();
  EXPECT_EQ(stored.email, "old@example.com");
  EXPECT_EQ(stored.display_name, "Old");
  EXPECT_EQ(query_integer("SELECT count(*) FROM workspace_members WHERE user_id = 'u-old'"), 1);
}

TEST_F(RekeyTest, AFailureMovesNothing) {
  // Ben's e-mail belongs to another row: the new user cannot be written.
  auto r = rekey_user(store(), kOld, user("u-third", "ben@example.com", "Third"));
  // The checks that follow look at the user and at two tables that refer to it, since a half-done
  // move would leave ids split between two users.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Db);
  EXPECT_EQ(load_user(store(), kOld).value().display_name, "You");
  EXPECT_EQ(query_integer("SELECT count(*) FROM views WHERE owner_id = 'u-old'"), 1);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE creator_id = 'u-old'"), 1);
  // The store is usable afterwards.
  EXPECT_TRUE(rekey_user(store(), kOld, user("u-third", "third@example.com", "Third")));
}

// These ids sit inside JSON text or a setting's value, where no foreign key leads to them, so the
// move has to read, change and write back each one.
TEST_F(RekeyTest, UserIdsInsideRulesViewsAndTheLocalUserSettingMoveToo) {
  // The assertion inside returns from the lambda and not from the test, so a failure here is
  // reported and the test goes on.
  auto rule = [&](const char* name, std::vector<Condition> when, std::vector<Action> then) {
    auto r =
        create_automation(store(), NewAutomation{kTeam, name, trigger::Created{}, std::move(when), std::move(then)});
    ASSERT_TRUE(r) << r.error().display();
  };
  // Mixes the old id with a condition that names nobody and an action that names Ben. Only the old
  // id may change, and the order must hold.
  rule("for u-old", {condition::OwnedBy{kOld}, condition::Unowned{}}, {action::Assign{kOld}, action::Assign{kBen}});
  rule("for ben", {condition::OwnedBy{kBen}}, {action::Assign{kBen}});
  // Called with the old id for the stored view and with the new id for the expected one, so the
  // two can differ in nothing but the places where the user is named.
  auto spec = [](const char* user) {
    ViewSpec v;
    v.filters = {filter::Assignee{{user, std::nullopt, "u-ben"}}, filter::Creator{{user}},
                 filter::Text{"u-old"}};  // a search for the text stays what it was
    return v;
  };
  // Written directly, with the JSON between single quotes, which works as long as the spec has no
  // single quote in it. The view belongs to Ben, so it shows that specs are changed whoever owns
  // the view.
  exec("INSERT INTO views (id, workspace_id, owner_id, name, spec, position, created_at, updated_at) VALUES ('v2', "
       "'w1', 'u-ben', 'Theirs', '" + json::to_text(spec(kOld)) + "', 'a1', " + kT + ", " + kT + ")");
  ASSERT_TRUE(write_setting(store(), setting::kLocalUserId, kOld));
  // Holds the same text as the id. It would change too if the move replaced the text in all
  // settings.
  ASSERT_TRUE(write_setting(store(), setting::kTheme, kOld));  // only the local user setting names a user

  ASSERT_TRUE(rekey_user(store(), kOld, user(kNew, "you@local", "Signed In")));

  std::vector<std::string> rules;
  auto automations = load_automations(store(), kTeam);
  ASSERT_TRUE(automations);
  using Conditions = std::vector<Condition>;
  using Actions = std::vector<Action>;
  for (const Automation& a : *automations)
    rules.push_back(a.name + " " + json::to_text(a.conditions) + " " + json::to_text(a.then));
  // Compares names, conditions and actions as whole texts, so a lost entry or a changed order
  // shows up as well as a wrong id.
  EXPECT_EQ(rules, (std::vector<std::string>{
                       "for u-old " + json::to_text(Conditions{condition::OwnedBy{kNew}, condition::Unowned{}}) + " " +
                           json::to_text(Actions{action::Assign{kNew}, action::Assign{kBen}}),
                       "for ben " + json::to_text(Conditions{condition::OwnedBy{kBen}}) + " " +
                           json::to_text(Actions{action::Assign{kBen}}),
                   }));
  EXPECT_EQ(texts("SELECT spec FROM views WHERE id = 'v2'"), std::vector<std::string>{json::to_text(spec(kNew))});
  EXPECT_EQ(read_setting(store(), setting::kLocalUserId).value(), kNew);
  EXPECT_EQ(read_setting(store(), setting::kTheme).value(), kOld);
  EXPECT_EQ(texts("SELECT spec FROM views WHERE id = 'v1'"), std::vector<std::string>{"{}"});  // unreadable: left
}

// How long ago each user's timer started and which one should stop. old_stops is true when the old
// user's timer is the one that started first; capped is true when that timer has run past 16
// hours.
struct TimerCase {
  const char* what;
  std::int64_t old_started_ago, new_started_ago;  // seconds before now
  bool old_stops;
  bool capped;
};

class RekeyTimersTest : public RekeyTest, public ::testing::WithParamInterface<TimerCase> {};

// Both users may have a timer running before the move, but afterwards they are one person, who can
// have only one. The later start keeps running.
TEST_P(RekeyTimersTest, OfTwoRunningTimersTheOlderStopsAndIsJournalled) {
  const TimerCase& c = GetParam();
  Timestamp now = current_time();
  // Both ages are measured from one clock reading, so the gap between the starts is exactly what
  // the case says.
  auto ago = [&](std::int64_t seconds) { return *now.plus_seconds(-seconds); };
  auto text = [](Timestamp t) { return "'" + stored_timestamp_text(t) + "'"; };
  // Leaves out ended_at, which is what makes both entries running ones.
  exec("INSERT INTO time_entries (id, issue_id, user_id, started_at, created_at) VALUES ('te-old', 'i1', 'u-old', " +
       text(ago(c.old_started_ago)) + ", " + kT + "), ('te-new', 'i1', 'u-new', " + text(ago(c.new_started_ago)) +
       ", " + kT + ")");
  ASSERT_TRUE(rekey_user(store(), kOld, user(kNew, "new@example.com", "New")));

  const char* stopped = c.old_stops ? "te-old" : "te-new";
  EXPECT_EQ(texts("SELECT id FROM time_entries WHERE ended_at IS NULL AND user_id = 'u-new'"),
            std::vector<std::string>{c.old_stops ? "te-new" : "te-old"});
  // The two timers and te1, the finished entry from the set-up. Stopping a timer must not drop its
  // row.
  EXPECT_EQ(query_integer("SELECT count(*) FROM time_entries WHERE user_id = 'u-new'"), 3);
  auto entries = test::journal_entries(store(), "time_entries", stopped);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "update");
  // The end is the only field journalled: the change of user on the same row is not mentioned.
  ASSERT_EQ(entries[0].fields.size(), 1u);
  Timestamp ended = parse_timestamp(entries[0].fields["endedAt"].get<std::string>()).value();
  Timestamp started = ago(c.old_stops ? c.old_started_ago : c.new_started_ago);
  // A capped timer ends at its start plus 57,600 seconds. One started 100,000 seconds ago
  // therefore ends 42,400 seconds before now. Otherwise the end is taken during the move, so it
  // can only be bounded from below by the earlier reading.
  Timestamp want_at_least = c.capped ? *started.plus_seconds(57'600) : now;
  EXPECT_GE(ended, want_at_least);
  if (c.capped) {
    EXPECT_EQ(ended, want_at_least);
  }
}

// The first two swap the ages, so the choice must follow the start times and not which user is the
// old one.
const TimerCase kTimerCases[] = {
    {"OldUsersIsOlder", 7200, 3600, true, false},
    {"NewUsersIsOlder", 3600, 7200, false, false},
    {"AForgottenTimerIsCappedAtSixteenHours", 100'000, 3600, true, true},
};

// The case's text becomes part of the test's name, so it has to be unique and keep to characters
// GoogleTest accepts there, which rules out spaces.
INSTANTIATE_TEST_SUITE_P(Cases, RekeyTimersTest, ::testing::ValuesIn(kTimerCases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace wenlo
