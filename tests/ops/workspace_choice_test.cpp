// Which workspace is chosen, and the sample board of the first one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "core/model/planning.hpp"
#include "core/records/columns.hpp"
#include "core/records/cycles.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/teams.hpp"
#include "core/store/read_refusal.hpp"
#include "core/store/row_mappers.hpp"
#include "ops/ops_fixture.hpp"
#include "ops/workspace_choice.hpp"

namespace wenlo {
namespace {

// Exercises ensure_workspace, which settles the workspace to open and records it as active. A
// given id comes first, then the active setting, then the first workspace by name; a workspace is
// made and filled with a sample board when the given id has no row or when there is no workspace
// at all. The tests start from an empty store that holds only the acting user, with the clock
// fixed at test::kNow. They check the answer together with the settings and row counts, since
// choosing wrongly or seeding twice would show there.
constexpr std::int64_t kDay = 86'400;

class WorkspaceChoice : public test::EmptyStoreOps {
 protected:
  // The acting user must exist before any choice is made, because ensure_workspace refuses an
  // unknown user.
  void SetUp() override {
    test::EmptyStoreOps::SetUp();
    OpsContext ctx = context();
    user_ = acting_user_id(ctx).value();
  }
  // "My workspace" is the name for a workspace that has to be made; one that is found keeps its
  // own.
  Result<Workspace> choose(std::optional<std::string_view> id = std::nullopt) {
    return ensure_workspace(store(), [] { return test::kNow; }, user_, "My workspace", id);
  }
  // Writes the bare row by SQL, so no team, sample card or active setting comes with it and the
  // tests can tell whether seeding took place.
  void add_workspace(const std::string& id, const std::string& name) {
    auto lock = store().lock();
    ASSERT_TRUE(lock->conn().execute_batch("INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('" +
                                           id + "', '" + name + "', '" + id +
                                           "', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')"));
  }
  // "Alpha" and "Beta", neither of them seeded.
  void add_alpha_and_beta() {
    // Beta goes in before Alpha so that the first by name is not also the first inserted.
    add_workspace("w-beta", "Beta");
    add_workspace("w-alpha", "Alpha");
  }
  // SQLite counts every row inserted, updated or deleted on this connection, even an update that
  // stores the same value, so an unchanged number means that no row was written.
  int total_changes() { return sqlite3_total_changes(store().lock()->conn().handle()); }
  static Timestamp days_from_now(std::int64_t days) { return *test::kNow.plus_seconds(days * kDay); }

  std::string user_;
};

TEST_F(WorkspaceChoice, TheFirstWorkspaceIsMadeWithASampleBoard) {
  auto ws = choose();
  ASSERT_TRUE(ws) << ws.error().display();
  EXPECT_EQ(ws->name, "My workspace");
  EXPECT_EQ(ws->slug, "my-workspace");
  EXPECT_EQ(ws->icon, std::nullopt);
  EXPECT_EQ(setting(setting::kActiveWorkspaceId), ws->id);
  // Seeding leaves its own time in this setting, and the tests below use its absence as a sign
  // that nothing was seeded.
  EXPECT_EQ(setting(setting::kBootstrapped), "2024-06-01T12:00:00Z");

  auto teams = load_teams(store(), ws->id).value();
  ASSERT_EQ(teams.size(), 1u);
  EXPECT_EQ(teams[0].name, "Product");
  EXPECT_EQ(teams[0].key, "PRD");

  std::vector<Cycle> cycles;
  {
    // The lock lives only in this block and is released before the store is read again below.
    auto lock = store().lock();
    cycles = lock->conn().prepare("SELECT * FROM cycles").value().all(row_to_cycle).value();
  }
  ASSERT_EQ(cycles.size(), 1u);
  EXPECT_EQ(cycles[0].starts_at, days_from_now(-4));
  EXPECT_EQ(cycles[0].ends_at, days_from_now(10));

  std::map<std::string, StateKind> kinds;
  auto columns = load_columns(store(), teams[0].id).value();
  for (const WorkflowState& c : columns) kinds[c.id] = c.kind;
  // A team may have several columns of one kind; a sample card belongs in the first of them in the
  // order load_columns gives.
  auto first_of = [&](StateKind kind) {
    return std::find_if(columns.begin(), columns.end(), [&](const WorkflowState& c) { return c.kind == kind; })->id;
  };

  // Dates are counted from test::kNow, so the card under way started two days ago and is due in
  // five. An empty date must be stored as none.
  struct Card {
    const char* title;
    Priority priority;
    StateKind column;
    std::optional<Timestamp> start;
    std::optional<Timestamp> due;
    bool in_cycle;
  } cards[] = {
      {"Welcome to Wenlo — try dragging this card", Priority::Medium, StateKind::Unstarted, {}, days_from_now(3), true},
      {"Press Ctrl+K to jump anywhere", Priority::Low, StateKind::Unstarted, {}, {}, false},
      {"This one is already underway", Priority::High, StateKind::Started, days_from_now(-2), days_from_now(5), true},
      {"And this one is finished", Priority::None, StateKind::Completed, {}, days_from_now(-1), true},
  };
  auto issues = load_team_issues(store(), teams[0].id).value();
  ASSERT_EQ(issues.size(), 4u);
  for (const Card& card : cards) {
    SCOPED_TRACE(card.title);
    auto issue = std::find_if(issues.begin(), issues.end(), [&](const Issue& i) { return i.title == card.title; });
    ASSERT_NE(issue, issues.end());
    EXPECT_EQ(issue->priority, card.priority);
    EXPECT_EQ(issue->state_id, first_of(card.column));
    EXPECT_EQ(issue->start_date, card.start);
    EXPECT_EQ(issue->due_date, card.due);
    EXPECT_EQ(issue->cycle_id, card.in_cycle ? std::optional<std::string>(cycles[0].id) : std::nullopt);
    EXPECT_EQ(issue->creator_id, user_);
  }
  // The sample board is ordinary, journalled data; the workspace row is not journalled.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops WHERE entity = 'teams'"), 1);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops WHERE entity = 'cycles'"), 1);
  // Distinct ids are counted because one card may have more than one journal row.
  EXPECT_EQ(query_integer("SELECT count(DISTINCT entity_id) FROM sync_ops WHERE entity = 'issues'"), 4);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops WHERE entity = 'workspaces'"), 0);
  // Nobody made the sample: no change of it to review or put back, and its
  // cards were in the cycle from its start, not added to it since.
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), 0);
  // The cycle began four days before test::kNow, when the cards were made. Comparing those two
  // times alone would count its three cards as added late.
  auto counts = cycle_summary(store(), cycles[0].id);
  ASSERT_TRUE(counts) << counts.error().display();
  EXPECT_EQ(counts->added_after_start, 0u);
}

// The setting names a workspace without a row. Alpha is chosen and written back as active, and
// since workspaces already exist there is no sample board, even though neither has a team.
TEST_F(WorkspaceChoice, AStaleActiveWorkspaceFallsBackToTheFirstByNameWithoutSeeding) {
  add_alpha_and_beta();
  set_setting(setting::kActiveWorkspaceId, "w-deleted");
  auto ws = choose();
  ASSERT_TRUE(ws) << ws.error().display();
  EXPECT_EQ(ws->id, "w-alpha");
  EXPECT_EQ(setting(setting::kActiveWorkspaceId), "w-alpha");
  EXPECT_EQ(count("teams"), 0);
  EXPECT_EQ(setting(setting::kBootstrapped), std::nullopt);
}

TEST_F(WorkspaceChoice, TheActiveWorkspaceIsAnsweredWithoutWritingAnything) {
  add_alpha_and_beta();
  // Beta is not the first by name, so getting it back shows that the setting decided.
  set_setting(setting::kActiveWorkspaceId, "w-beta");
  int before = total_changes();
  auto ws = choose();
  ASSERT_TRUE(ws);
  EXPECT_EQ(ws->id, "w-beta");
  EXPECT_EQ(total_changes(), before);
}

// An unknown user leaves no trace: neither a workspace row nor an active setting remains after the
// refusal.
TEST_F(WorkspaceChoice, AMissingActingUserMakesNothing) {
  user_ = "u-missing";
  auto ws = choose();
  ASSERT_FALSE(ws);
  EXPECT_EQ(ws.error().display(), "user not found");
  EXPECT_EQ(count("workspaces"), 0);
  EXPECT_EQ(setting(setting::kActiveWorkspaceId), std::nullopt);
}

TEST_F(WorkspaceChoice, AGivenWorkspaceIsChosenAndMadeActive) {
  add_alpha_and_beta();
  set_setting(setting::kActiveWorkspaceId, "w-alpha");
  auto ws = choose("w-beta");
  ASSERT_TRUE(ws);
  EXPECT_EQ(ws->name, "Beta");
  EXPECT_EQ(setting(setting::kActiveWorkspaceId), "w-beta");
  EXPECT_EQ(count("teams"), 0);
}

// The new workspace takes the given id, and its slug is "joined-" plus the first eight characters
// of that id. The second call finds the row, so the team count stays at 1 instead of growing with
// another sample board.
TEST_F(WorkspaceChoice, AGivenWorkspaceThatIsMissingIsMadeWithThatIdAndSeeded) {
  const std::string id = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
  auto ws = choose(id);
  ASSERT_TRUE(ws) << ws.error().display();
  EXPECT_EQ(ws->id, id);
  EXPECT_EQ(ws->name, "My workspace");
  EXPECT_EQ(ws->slug, "joined-1b4e28ba");
  EXPECT_EQ(setting(setting::kActiveWorkspaceId), id);
  EXPECT_EQ(count("teams"), 1);
  EXPECT_EQ(count("issues"), 4);
  auto again = choose(id);
  ASSERT_TRUE(again);
  EXPECT_EQ(count("teams"), 1);
}

// A workspace that could not be read is not gone: choosing another one, or
// seeding, on that ground would move the person's work out of sight.
TEST_F(WorkspaceChoice, AnUnreadableWorkspaceIsAnErrorNotAnother) {
  auto seeded = choose();
  ASSERT_TRUE(seeded);
  // "Aardvark" sorts before "My workspace", so a wrong fall back to the first by name would pick
  // it and change the active setting.
  add_workspace("w-aardvark", "Aardvark");
  // A single refusal matters as much as a lasting one: a second read would succeed, and a choice
  // that went on to it could hide the failure.
  struct Case {
    bool by_id;
    int times;
  } cases[] = {{false, 1}, {false, test::ReadRefusal::kAlways}, {true, 1}, {true, test::ReadRefusal::kAlways}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "by id " << c.by_id << ", refusals " << c.times);
    {
      // The refusal ends with this block, because the checks after it read the workspaces table
      // themselves.
      test::ReadRefusal refusal(store(), "workspaces", c.times);
      auto ws = c.by_id ? choose(seeded->id) : choose();
      ASSERT_FALSE(ws);
      EXPECT_EQ(ws.error().kind(), ErrorKind::Db);
    }
    EXPECT_EQ(setting(setting::kActiveWorkspaceId), seeded->id);
    EXPECT_EQ(count("workspaces"), 2);
    EXPECT_EQ(count("teams"), 1);
  }
}

}  // namespace
}  // namespace wenlo
