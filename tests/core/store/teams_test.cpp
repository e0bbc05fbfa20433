/*
 * Checks how teams, workspaces and team members are created, changed, listed and removed, and what
 * each step leaves in the sync_ops journal. The tests call the record functions on the fixture's
 * board, then read the rows and journal entries back, partly through the loaders and partly with
 * plain SQL. Creating, renaming and deleting a team are journalled, while the workspace and
 * membership calls here leave the journal empty. Several checks rely on the fixture starting with
 * one team, five columns and no journal entries.
 */
#include <gtest/gtest.h>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/workspace.hpp"
#include "core/records/columns.hpp"
#include "core/records/teams.hpp"
#include "core/store/board_fixture.hpp"
#include "core/store/journal_entries.hpp"

namespace wenlo {
namespace {

class TeamsTest : public test::BoardFixture {
 protected:
  std::vector<std::string> all_entries() {
    return texts("SELECT op || ' ' || entity FROM sync_ops ORDER BY hlc_wall, hlc_counter");
  }
  // A NotFound error is compared by its entity and id, as in "team t9", while other kinds are
  // compared by their display text.
  static void expect_error(const CoreError& e, ErrorKind kind, const std::string& text) {
    EXPECT_EQ(e.kind(), kind) << text;
    std::string got = kind == ErrorKind::NotFound ? std::string(e.entity()) + " " + e.id() : e.display();
    EXPECT_EQ(got, text);
  }
};

// The name is only trimmed, while the key is trimmed and put in capitals: "  ops " becomes "OPS".
TEST_F(TeamsTest, ANewTeamHasItsNormalisedKeyAndFiveColumnsAllJournalled) {
  Team team = create_team(store(), kWorkspace, " Operations  ", "  ops ").value();
  EXPECT_EQ(team.key, "OPS");
  EXPECT_EQ(team.name, "Operations");
  EXPECT_EQ(team.next_issue_number, 1);
  EXPECT_EQ(team.icon, std::nullopt);
  EXPECT_EQ(team.color, std::nullopt);
  EXPECT_EQ(team.created_at, team.updated_at);

  Team stored = load_team(store(), team.id).value();
  // Comparing the JSON forms covers the serialised fields in one go, so the returned team has to
  // match the stored row.
  EXPECT_EQ(json::to_value(stored), json::to_value(team));

  // An entry's entity_id finds its row in one of the two joined tables, so coalesce gives a
  // column's name or the team's key. The order matters as well: the team comes before the columns
  // that belong to it.
  EXPECT_EQ(texts("SELECT s.op || ' ' || s.entity || ' ' || coalesce(w.name, t.key) FROM sync_ops s "
                  "LEFT JOIN workflow_states w ON w.id = s.entity_id LEFT JOIN teams t ON t.id = s.entity_id "
                  "ORDER BY s.hlc_wall, s.hlc_counter"),
            (std::vector<std::string>{"insert teams OPS", "insert workflow_states Later", "insert workflow_states To do",
                                      "insert workflow_states In progress", "insert workflow_states Done",
                                      "insert workflow_states Dropped"}));
  auto entries = test::journal_entries(store(), "teams", team.id);
  ASSERT_EQ(entries.size(), 1u);
  json::Value expected = json::to_value(team);
  // The journalled insert carries the team's fields without updatedAt, so that field is dropped
  // before comparing.
  expected.erase("updatedAt");
  EXPECT_EQ(entries[0].fields, expected);
  auto columns = load_columns(store(), team.id).value();
  ASSERT_EQ(columns.size(), 5u);
  // One column stands in for the five; unlike the team's entry, its fields match the whole JSON
  // form.
  EXPECT_EQ(test::journal_entries(store(), "workflow_states", columns[1].id)[0].fields,
            json::to_value(columns[1]));
}

TEST_F(TeamsTest, RefusedKeysWriteNothing) {
  struct Case {
    const char* key;
    const char* message;
    // Placed last with a default, so that the cases about keys can leave it out and still pass a
    // valid name.
    const char* name = "Ops";
  };
  // Length is judged after trimming: " engineer " still has 8 characters. The cases "en-g" and
  // "1eng" have a valid length, so they reach the later rules on characters and on the first
  // letter.
  const Case cases[] = {
      {"e", "A team key needs to be 2 to 6 characters."},
      {" engineer ", "A team key needs to be 2 to 6 characters."},
      {"en-g", "A team key can only use letters and numbers."},
      {"1eng", "A team key has to start with a letter."},
      // A blank name is refused as a rename refuses it, before the key is looked at.
      {"ops", "A team needs a name.", ""},
      {"ops", "A team needs a name.", " \t "},
      {"1eng", "A team needs a name.", " "},
  };
  for (const Case& c : cases) {
    auto r = create_team(store(), kWorkspace, c.name, c.key);
    ASSERT_FALSE(r) << c.key;
    expect_error(r.error(), ErrorKind::Invalid, c.message);
  }
  // A key already used in the workspace is the engine's refusal, and nothing of the team stays.
  auto taken = create_team(store(), kWorkspace, "Again", "eng");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind(), ErrorKind::Db);
  // These are the fixture's own counts. A refused team therefore leaves no team row, no columns
  // and no journal entry, even when the refusal comes from the engine during the write.
  EXPECT_EQ(query_integer("SELECT count(*) FROM teams"), 1);
  EXPECT_EQ(query_integer("SELECT count(*) FROM workflow_states"), 5);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(TeamsTest, RenamingTrimsAndJournalsOnlyANewName) {
  Team before = load_team(store(), kTeam).value();
  Team same = rename_team(store(), kTeam, " Engineering ").value();
  EXPECT_EQ(same.name, "Engineering");
  // Once trimmed, the name equals the stored one. The row's updated_at still moves forward, but
  // there is no change to send, so the journal stays empty.
  EXPECT_GT(same.updated_at, before.updated_at);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);

  Team renamed = rename_team(store(), kTeam, "\tPlatform ").value();
  EXPECT_EQ(renamed.name, "Platform");
  EXPECT_EQ(load_team(store(), kTeam).value().name, "Platform");
  auto entries = test::journal_entries(store(), "teams", kTeam);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "update");
  // An update entry holds just the field that changed, not the whole team.
  EXPECT_EQ(entries[0].fields, json::Value::object({{"name", "Platform"}}));

  struct Case {
    const char* id;
    const char* name;
    ErrorKind kind;
    const char* text;
  };
  // The blank name is tried on a team that exists and the valid name on one that does not, so each
  // case can fail for one reason only.
  const Case cases[] = {
      {kTeam, "  ", ErrorKind::Invalid, "A team needs a name."},
      {"t9", "Ops", ErrorKind::NotFound, "team t9"},
  };
  for (const Case& c : cases) {
    auto r = rename_team(store(), c.id, c.name);
    ASSERT_FALSE(r) << c.text;
    expect_error(r.error(), c.kind, c.text);
  }
  expect_error(load_team(store(), "t9").error(), ErrorKind::NotFound, "team t9");
}

// Deleting has to clear the tables that hang off the team, yet leave another team's task in place
// with its links to the deleted rows cut.
TEST_F(TeamsTest, DeletingATeamTakesEverythingOnItWithOneJournalEntry) {
  ASSERT_TRUE(delete_team(store(), "t9"));  // not stored: nothing happens
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);

  Team other = create_team(store(), kWorkspace, "Design", "DES").value();
  // Index 1 is the new team's "To do" column, after "Later".
  auto other_todo = load_columns(store(), other.id).value()[1].id;
  insert_task("i1", 1, kTodo);
  insert_task("i2", 2, kDoing);
  // One row goes into each dependent table, so that the zero counts further down prove a removal
  // and not a table that was empty from the start.
  exec(R"sql(
    INSERT INTO issue_relations (from_issue_id, to_issue_id, kind, created_at)
      VALUES ('i1', 'i2', 'blocks', '2024-01-01 00:00:00+00:00');
    INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at)
      VALUES ('c1', 'i1', 'u-ben', 'Hi', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO activities (id, issue_id, actor_id, payload, created_at)
      VALUES ('a1', 'i1', 'u-ben', '{"kind":"created"}', '2024-01-01 00:00:00+00:00');
    INSERT INTO subscriptions (issue_id, user_id, created_at) VALUES ('i1', 'u-ben', '2024-01-01 00:00:00+00:00');
    INSERT INTO team_members (team_id, user_id, joined_at) VALUES ('t1', 'u-ben', '2024-01-01 00:00:00+00:00');
    INSERT INTO cycles (id, team_id, number, starts_at, ends_at)
      VALUES ('cy1', 't1', 1, '2024-01-01 00:00:00+00:00', '2024-01-15 00:00:00+00:00');
  )sql");
  // A task of the other team under a task of this one, in this team's cycle.
  exec("INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, parent_id, "
       "cycle_id, position, created_at, updated_at) VALUES ('i3', 'w1', '" + other.id + "', 1, 'Other', '" +
       other_todo + "', 'none', 'u-ana', 'i1', 'cy1', 'a0', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  // Counted after the setup, because creating the Design team has already journalled the team and
  // its five columns.
  std::int64_t entries_before = query_integer("SELECT count(*) FROM sync_ops");

  ASSERT_TRUE(delete_team(store(), kTeam));
  // The rows that vanish with the team get no entries of their own; the single delete of the team,
  // with an empty payload, stands for them.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), entries_before + 1);
  EXPECT_EQ(texts("SELECT op || ' ' || payload FROM sync_ops WHERE entity_id = 't1'"),
            std::vector<std::string>{"delete []"});
  // Comments, activities, subscriptions, relations, members and cycles are counted without a team
  // filter, since the setup added them for t1 alone. The last query checks that the surviving task
  // lost both its parent and its cycle.
  const char* emptied[] = {"SELECT count(*) FROM workflow_states WHERE team_id = 't1'",
                           "SELECT count(*) FROM issues WHERE team_id = 't1'",
                           "SELECT count(*) FROM comments",
                           "SELECT count(*) FROM activities",
                           "SELECT count(*) FROM subscriptions",
                           "SELECT count(*) FROM issue_relations",
                           "SELECT count(*) FROM team_members",
                           "SELECT count(*) FROM cycles",
                           "SELECT count(*) FROM issues WHERE parent_id IS NOT NULL OR cycle_id IS NOT NULL"};
  for (const char* sql : emptied) EXPECT_EQ(query_integer(sql), 0) << sql;
  // The task left is i3 of the Design team.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), 1);
  EXPECT_EQ(load_teams(store(), kWorkspace).value().size(), 1u);
}

// Names and creation order are chosen to disagree with the keys: sorting by name would put "Alpha"
// with key ZZ first, and creation order would start with ENG.
TEST_F(TeamsTest, TeamsOfAWorkspaceComeByKeyThenId) {
  create_team(store(), kWorkspace, "Zed", "ABC").value();
  create_team(store(), kWorkspace, "Alpha", "ZZ").value();
  exec(R"sql(INSERT INTO workspaces (id, name, slug, created_at, updated_at)
             VALUES ('w2', 'Else', 'else', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00'))sql");
  // AAA would sort ahead of the others, so a team leaking in from w2 would show at once.
  create_team(store(), "w2", "Other", "AAA").value();
  std::vector<std::string> keys;
  auto teams = load_teams(store(), kWorkspace).value();
  for (const Team& t : teams) keys.push_back(t.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ABC", "ENG", "ZZ"}));
  // An unknown workspace gives an empty list and not an error.
  EXPECT_TRUE(load_teams(store(), "w9").value().empty());
}

// Creating a workspace needs a free slug and fails on a taken one, whereas ensuring one takes an
// id, returns the stored workspace if there is one and otherwise makes it under that id.
TEST_F(TeamsTest, WorkspacesAreMadeOrFound) {
  Workspace made = create_workspace(store(), "Home", "home").value();
  EXPECT_EQ(made.slug, "home");
  EXPECT_FALSE(made.e2ee_enabled);
  EXPECT_EQ(made.icon, std::nullopt);
  EXPECT_EQ(made.created_at, made.updated_at);
  EXPECT_EQ(json::to_text(load_workspace(store(), made.id).value()), json::to_text(made));
  auto same_slug = create_workspace(store(), "Home again", "home");
  ASSERT_FALSE(same_slug);
  EXPECT_EQ(same_slug.error().kind(), ErrorKind::Db);

  // A stored workspace is answered as it is, whatever name is passed.
  EXPECT_EQ(ensure_workspace(store(), made.id, "Renamed").value().name, "Home");
  struct Case {
    const char* id;
    const char* slug;
  };
  // The slug is "joined-" and the first eight characters of the id once its dashes are gone:
  // "1234-5678-9" becomes 123456789 and then 12345678. A shorter id such as "ab-c" is used whole.
  const Case cases[] = {
      {"3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b", "joined-3f2a9c1e"},
      {"ab-c", "joined-abc"},
      {"1234-5678-9", "joined-12345678"},
  };
  for (const Case& c : cases) {
    Workspace joined = ensure_workspace(store(), c.id, "Shared").value();
    EXPECT_EQ(joined.id, c.id);
    EXPECT_EQ(joined.name, "Shared");
    EXPECT_EQ(joined.slug, c.slug);
    // Read back as well, so that the derived slug is known to be stored and not merely returned.
    EXPECT_EQ(load_workspace(store(), c.id).value().slug, c.slug);
  }
  expect_error(load_workspace(store(), "w9").error(), ErrorKind::NotFound, "workspace w9");
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

// Joining twice and removing someone who is not a member both succeed, so callers need not check
// membership first.
TEST_F(TeamsTest, MembersJoinOnceAndLeaveQuietly) {
  ASSERT_TRUE(add_team_member(store(), kTeam, kBen));
  ASSERT_TRUE(add_team_member(store(), kTeam, kAna));
  auto first = load_team_members(store(), kTeam).value();
  ASSERT_TRUE(add_team_member(store(), kTeam, kBen));  // keeps the first joined time
  auto again = load_team_members(store(), kTeam).value();
  ASSERT_EQ(again.size(), 2u);
  // Ben was added first and stays ahead of Ana; joining again neither moves him nor adds a second
  // row.
  EXPECT_EQ(again[0].user_id, kBen);
  EXPECT_EQ(again[1].user_id, kAna);
  EXPECT_EQ(again[0].joined_at, first[0].joined_at);
  EXPECT_EQ(again[0].team_id, kTeam);

  ASSERT_TRUE(remove_team_member(store(), kTeam, kCai));  // not a member
  ASSERT_TRUE(remove_team_member(store(), kTeam, kBen));
  ASSERT_EQ(load_team_members(store(), kTeam).value().size(), 1u);
  // An unknown team or user comes back as the engine's Db error, not as NotFound, so callers
  // cannot tell from the kind which of the two ids was wrong.
  EXPECT_EQ(add_team_member(store(), "t9", kBen).error().kind(), ErrorKind::Db);
  EXPECT_EQ(add_team_member(store(), kTeam, "u-nobody").error().kind(), ErrorKind::Db);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

}  // namespace
}  // namespace wenlo
