// Branch names, team keys and search over a store.
#include <gtest/gtest.h>

#include "ops/ops_fixture.hpp"
#include "ops/repository_ops.hpp"
#include "ops/search_ops.hpp"

namespace wenlo {
namespace {

class WorkspaceToolsOpsTest : public test::BoardOps {};

TEST_F(WorkspaceToolsOpsTest, BranchNameTakesTheActingUsersName) {
  insert_task("i1", 142);
  // The same store is read through two contexts. The one with an explicit user gets that user's
  // name as the prefix, and the plain one further down gets "you".
  OpsContext as_ana = context();
  as_ana.explicit_user_id = test::BoardFixture::kAna;
  auto named = branch_name_for_issue(as_ana, "i1");
  ASSERT_TRUE(named) << named.error().display();
  EXPECT_EQ(*named, "ana/eng-142-task-i1");

  OpsContext local = context();
  EXPECT_EQ(branch_name_for_issue(local, "i1").value(), "you/eng-142-task-i1");

  auto missing = branch_name_for_issue(local, "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "task not found");

  // An empty display name drops the prefix together with its slash, so "ana/eng-142-task-i1"
  // becomes "eng-142-task-i1".
  exec("UPDATE users SET display_name = '' WHERE id = 'u-ana'");
  EXPECT_EQ(branch_name_for_issue(as_ana, "i1").value(), "eng-142-task-i1");
}

TEST_F(WorkspaceToolsOpsTest, TeamKeysComeInKeyOrder) {
  add_second_team();
  OpsContext ctx = context();
  // DES belongs to the team added second yet comes first, so the order is by key and not by
  // insertion.
  EXPECT_EQ(workspace_team_keys(ctx, "w1").value(), (std::vector<std::string>{"DES", "ENG"}));
  // An unknown workspace gives an empty list rather than an error; value() would throw on an
  // error.
  EXPECT_EQ(workspace_team_keys(ctx, "w-none").value(), std::vector<std::string>{});
}

TEST_F(WorkspaceToolsOpsTest, SearchFindsTasksByTheirReference) {
  for (int n = 1; n <= 3; ++n) insert_task("i" + std::to_string(n), n);
  // Archiving i2 as well shows that the searches below still reach an archived task.
  exec("UPDATE issues SET description = 'the sync badge is stuck', archived_at = '2024-02-01 00:00:00+00:00' "
       "WHERE id = 'i2'");
  OpsContext ctx = context();
  auto hits = search_workspace(ctx, "w1", "eng-2", std::nullopt);
  ASSERT_TRUE(hits) << hits.error().display();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0].id, "i2");
  EXPECT_EQ((*hits)[0].title, "ENG-2 Task i2");
  EXPECT_EQ((*hits)[0].score, 280);
  EXPECT_EQ(search_workspace(ctx, "w1", "task", std::nullopt)->size(), 3u);
  EXPECT_EQ(search_workspace(ctx, "w1", "task", 2)->size(), 2u);
  // "bad" begins "badge", which stands only in i2's description, so this hit cannot come from a
  // title.
  EXPECT_EQ(search_workspace(ctx, "w1", "bad", std::nullopt)->front().snippet, "the sync badge is stuck");
}

}  // namespace
}  // namespace wenlo
