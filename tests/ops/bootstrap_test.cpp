// The start-up bundle of a window.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/records/issue_create.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/teams.hpp"
#include "core/store/child_processes.hpp"
#include "core/model/issue_changes.hpp"
#include "ops/bootstrap.hpp"
#include "ops/ops_fixture.hpp"

namespace wenlo {
namespace {

// Every load runs through a context made for that call over the one store of the fixture, so a
// second load in a test acts like a later start on the same file and finds whatever the first one
// seeded. Tests change the file between two loads and compare the bundles.
class BootstrapTest : public test::EmptyStoreOps {
 protected:
  Result<Bootstrap> bootstrap() {
    OpsContext ctx = context();
    return load_bootstrap(ctx, "platform-linux", "My workspace");
  }
  // Records a failed load and hands back an empty bundle, because an ASSERT can't be used in a
  // function that returns a value. A caller that indexes into teams or people should check their
  // size first.
  Bootstrap loaded() {
    auto b = bootstrap();
    EXPECT_TRUE(b) << b.error().display();
    return b.value_or(Bootstrap{});
  }
  // The store's lock is held until this returns, so no caller may hold it already. A failed ASSERT
  // leaves only this helper, and the test goes on after it.
  void exec(const std::string& sql) {
    auto lock = store().lock();
    ASSERT_TRUE(lock->conn().execute_batch(sql));
  }
  // A task of the team's own, no sample card.
  void file_real_work(const Bootstrap& b, const std::string& team_id) {
    // The creator is the bundle's own user, so filing the task needs no second user.
    NewIssue real;
    real.workspace_id = b.workspace.id;
    real.team_id = team_id;
    real.title = "Ship the beta";
    real.creator_id = b.current_user_id;
    ASSERT_TRUE(create_issue(store(), real));
  }
};

TEST_F(BootstrapTest, AnEmptyFileStartsWithTheSampleBoardAndTheDefaults) {
  Bootstrap b = loaded();
  EXPECT_TRUE(b.first_run);
  EXPECT_EQ(b.workspace.name, "My workspace");
  ASSERT_EQ(b.teams.size(), 1u);
  EXPECT_EQ(b.teams[0].name, "Product");
  EXPECT_EQ(b.active_team, b.teams[0].id);
  EXPECT_EQ(b.states.size(), 5u);
  EXPECT_EQ(b.issues.size(), 4u);
  ASSERT_EQ(b.people.size(), 1u);
  EXPECT_EQ(b.people[0].display_name, "You");
  EXPECT_EQ(b.people[0].id, b.current_user_id);
  EXPECT_EQ(b.current_user_role, std::nullopt);
  EXPECT_TRUE(b.labels.empty());
  EXPECT_TRUE(b.issue_labels.empty());
  EXPECT_EQ(b.vocabulary, Wording::Plain);
  // The first term depends on the wording: "Task" under the plain default here, "Issue" once the
  // setting says "standard".
  ASSERT_EQ(b.terms.size(), 24u);
  EXPECT_EQ(b.terms[0].singular, "Task");
  EXPECT_EQ(b.theme, "system");
  EXPECT_EQ(b.density, "comfortable");
  EXPECT_FALSE(b.auto_priority);
  EXPECT_FALSE(b.auto_tag);
  EXPECT_TRUE(b.mark_ai_comments);
  EXPECT_TRUE(b.mark_ai_owner);
  EXPECT_EQ(b.platform, "platform-linux");

  // The same ids and the unchanged row counts show that the second start finds the seeded
  // workspace and user instead of making another set.
  Bootstrap second = loaded();
  EXPECT_FALSE(second.first_run);
  EXPECT_EQ(second.workspace.id, b.workspace.id);
  EXPECT_EQ(second.current_user_id, b.current_user_id);
  EXPECT_EQ(count("workspaces"), 1);
  EXPECT_EQ(count("users"), 1);
  EXPECT_EQ(count("issues"), 4);
}

// Order alone would pick ALP, so getting BET shows that real work outranks the order of the teams.
TEST_F(BootstrapTest, TheActiveTeamIsTheFirstHoldingRealWork) {
  Bootstrap first = loaded();
  const std::string& ws = first.workspace.id;
  // ALP holds only the sample cards; BET, sorting after it, one task of its own.
  exec("UPDATE teams SET key = 'ALP' WHERE workspace_id = '" + ws + "'");
  auto bet = create_team(store(), ws, "Beta", "BET");
  ASSERT_TRUE(bet);
  file_real_work(first, bet->id);

  Bootstrap b = loaded();
  EXPECT_EQ(b.active_team, bet->id);
  // The workspace holds five tasks by now, four sample cards and this one. The bundle carries
  // those of the active team alone.
  ASSERT_EQ(b.issues.size(), 1u);
  EXPECT_EQ(b.issues[0].title, "Ship the beta");

  // With BET gone, the sample cards of ALP are all that is left, and the choice falls back to the
  // first team in the list.
  ASSERT_TRUE(delete_team(store(), bet->id));
  EXPECT_EQ(loaded().active_team, b.teams[0].id) << "no real work anywhere: the first team";
}

// The sample board as this program seeds it, or as a peer on another
// platform seeded it, is no real work; anything else on it is.
TEST_F(BootstrapTest, SampleCardsOfEitherPlatformAreNoRealWork) {
  Bootstrap first = loaded();
  const std::string& ws = first.workspace.id;
  exec("UPDATE teams SET key = 'ALP' WHERE workspace_id = '" + ws + "'");
  const std::string alp = first.teams.at(0).id;
  auto bet = create_team(store(), ws, "Beta", "BET");
  ASSERT_TRUE(bet);
  struct Case {
    const char* first_run_card;  // the title of ALP's first-run card
    bool real;
  } cases[] = {
      {"Press Ctrl+K to jump anywhere", false},
      {"Press Cmd+K to jump anywhere", false},
      {"Press Alt+K to jump anywhere", true},
      {"press cmd+k to jump anywhere", true},
  };
  // BET has real work from the outset, so the answer tells how ALP's card was judged: ALP comes
  // first and wins as soon as it holds anything real, otherwise BET is chosen.
  file_real_work(first, bet->id);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_run_card);
    // Each case renames the card the one before it left behind, which works as long as its title
    // still matches the pattern. The titles are spliced into the SQL and so must not hold a single
    // quote.
    exec("UPDATE issues SET title = '" + std::string(c.first_run_card) +
         "' WHERE title LIKE 'Press %' AND team_id = '" + alp + "'");
    EXPECT_EQ(loaded().active_team, c.real ? alp : bet->id);
  }
}

// A switch leaves its default only on one exact spelling. The two that start off need "on", so
// "On" and "on " leave them off; the two that start on need "off", so "no" and "OFF" leave them
// on.
TEST_F(BootstrapTest, SwitchesAreReadExactly) {
  struct Case {
    std::string_view key;
    const char* value;
    bool Bootstrap::*field;
    bool expected;
  } cases[] = {
      {setting::kAutoPriority, "on", &Bootstrap::auto_priority, true},
      {setting::kAutoPriority, "On", &Bootstrap::auto_priority, false},
      {setting::kAutoPriority, "yes", &Bootstrap::auto_priority, false},
      {setting::kAutoTag, "on", &Bootstrap::auto_tag, true},
      {setting::kAutoTag, "on ", &Bootstrap::auto_tag, false},
      {setting::kMarkAiComments, "off", &Bootstrap::mark_ai_comments, false},
      {setting::kMarkAiComments, "no", &Bootstrap::mark_ai_comments, true},
      {setting::kMarkAiOwner, "OFF", &Bootstrap::mark_ai_owner, true},
      {setting::kMarkAiOwner, "off", &Bootstrap::mark_ai_owner, false},
  };
  // Settings pile up in the one store, but each case writes the very key it then reads, so the
  // order of the cases doesn't matter.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
    set_setting(c.key, c.value);
    EXPECT_EQ(loaded().*c.field, c.expected);
  }
}

// Theme and density come back unchecked, even a value such as "whatever", while the vocabulary is
// turned into a wording that also picks the terms.
TEST_F(BootstrapTest, ThemeDensityAndWordingAreHandedOnAsStored) {
  set_setting(setting::kTheme, "dark");
  set_setting(setting::kDensity, "whatever");
  set_setting(setting::kVocabulary, "standard");
  Bootstrap b = loaded();
  EXPECT_EQ(b.theme, "dark");
  EXPECT_EQ(b.density, "whatever");
  EXPECT_EQ(b.vocabulary, Wording::Standard);
  EXPECT_EQ(b.terms[0].singular, "Issue");
}

// The file has been started once already, so the second load doesn't seed a new team in place of
// the deleted one. Without an active team there is nothing to read states or tasks for.
TEST_F(BootstrapTest, AWorkspaceWithoutTeamsHasNoBoard) {
  Bootstrap first = loaded();
  ASSERT_TRUE(delete_team(store(), first.teams[0].id));
  Bootstrap b = loaded();
  EXPECT_TRUE(b.teams.empty());
  EXPECT_EQ(b.active_team, std::nullopt);
  EXPECT_TRUE(b.states.empty());
  EXPECT_TRUE(b.issues.empty());
  ASSERT_EQ(b.people.size(), 1u) << "the acting user is listed though they did nothing here";
  EXPECT_EQ(b.people[0].id, b.current_user_id);
}

TEST_F(BootstrapTest, TagsAndTheirTasksAreMapped) {
  Bootstrap first = loaded();
  auto tag = create_label(store(), first.workspace.id, "Bug", "#f00");
  ASSERT_TRUE(tag);
  ASSERT_TRUE(set_issue_labels(store(), first.issues[0].id, {tag->id}));
  Bootstrap b = loaded();
  ASSERT_EQ(b.labels.size(), 1u);
  // The whole map is compared, so the three sample tasks without a tag must be absent from it, not
  // present with an empty list.
  EXPECT_EQ(b.issue_labels, (TagMap{{first.issues[0].id, {tag->id}}}));
}

// Programs starting on one new file at the same moment: each claims the
// first run inside one write transaction, so one user and one seeded
// workspace come out of it, whichever gets there first. The file is new, or
// made and migrated beforehand, or already holds the local user, so that the
// programs meet at each claim.
TEST(FirstRunProcesses, ProgramsStartingOnANewFileAtOnceSeedOnce) {
  enum Start { NewFile, Migrated, WithLocalUser };
  // Nine rounds give each of the three starting points three tries, since a race may not show in a
  // single one.
  for (int round = 0; round < 9; ++round) {
    Start start = static_cast<Start>(round % 3);
    SCOPED_TRACE(testing::Message() << "round " << round << ", start " << start);
    test::TempDir dir;
    std::string path = dir.file("wenlo.db");
    // The preparing store is closed at the end of this block, before the programs start, so they
    // don't compete with a handle of the test's own.
    if (start != NewFile) {
      auto store = open_store_file(path);
      ASSERT_TRUE(store);
      if (start == WithLocalUser) {
        ASSERT_TRUE(ensure_local_user(*store, system_now));
      }
    }
    // Each of the four opens its own store, as separate programs would. The answer is a number
    // telling the stages apart: 1 for opening, 2 for loading, 3 for an unexpected bundle, 0 for
    // success.
    auto codes = test::run_together(4, [&](int) {
      auto store = open_store_file(path);
      if (!store) return 1;
      OpsContext ctx(*store);
      auto b = load_bootstrap(ctx, "platform-linux", "My workspace");
      if (!b) {
        std::fprintf(stderr, "bootstrap failed: %s\n", b.error().display().c_str());
        return 2;
      }
      // A bundle without a team passes here. That exactly one team was seeded is checked on the
      // file once all four are through.
      return b->people.size() == 1 && b->teams.size() <= 1 ? 0 : 3;
    });
    EXPECT_EQ(codes, (std::vector<int>(4, 0)));
    auto store = open_store_file(path).value();
    // The lock lives only as long as this expression, so each query takes and releases it anew.
    // Had two programs both seeded, the counts would be doubled, with eight tasks instead of four.
    auto one = [&](const char* sql) { return store.lock()->conn().query_integer(sql).value(); };
    EXPECT_EQ(one("SELECT count(*) FROM users"), 1);
    EXPECT_EQ(one("SELECT count(*) FROM workspaces"), 1);
    EXPECT_EQ(one("SELECT count(*) FROM teams"), 1);
    EXPECT_EQ(one("SELECT count(*) FROM cycles"), 1);
    EXPECT_EQ(one("SELECT count(*) FROM issues"), 4);
  }
}

}  // namespace
}  // namespace wenlo
