// The first run's claims of the local user and the active workspace.
#include <gtest/gtest.h>

#include "core/store/board_fixture.hpp"
#include "core/records/first_run.hpp"
#include "core/store/read_refusal.hpp"
#include "core/store/settings.hpp"

namespace wenlo {
namespace {

class FirstRunTest : public test::BoardFixture {
 protected:
  // An empty optional means the setting was never written, which the tests keep apart from a wrong
  // value.
  std::optional<std::string> setting(std::string_view key) { return read_setting(store(), key).value(); }
  // The candidate offered to claim_local_user. It is stored only if no local user can be found, so
  // its id in a result tells whether a new row was made.
  User fresh_user() {
    User u;
    u.id = "u-fresh";
    u.display_name = "You";
    return u;
  }
};

TEST_F(FirstRunTest, TheLocalUserIsMadeOnceAndThenFound) {
  auto made = claim_local_user(store(), fresh_user());
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(made->id, "u-fresh");
  EXPECT_EQ(setting(setting::kLocalUserId), "u-fresh");
  User other = fresh_user();
  other.id = "u-second";
  auto found = claim_local_user(store(), other);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "u-fresh");
  // Both candidates carry the name "You", so a count of one also rules out that the second was
  // inserted and then ignored.
  EXPECT_EQ(query_integer("SELECT count(*) FROM users WHERE display_name = 'You'"), 1);
}

TEST_F(FirstRunTest, ALocalUserWhoseRowIsGoneIsReplaced) {
  // The setting names a user without a row. This counts as having no local user, so the claim
  // makes one and points the setting at it.
  ASSERT_TRUE(write_setting(store(), setting::kLocalUserId, "u-gone"));
  auto made = claim_local_user(store(), fresh_user());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->id, "u-fresh");
  EXPECT_EQ(setting(setting::kLocalUserId), "u-fresh");
}

TEST_F(FirstRunTest, ALocalUserThatCannotBeReadIsNotReplaced) {
  ASSERT_TRUE(write_setting(store(), setting::kLocalUserId, kAna));
  {
    // Reads of users fail only within this block. The refusal has to end before the checks below,
    // which query the same table.
    test::ReadRefusal refusal(store(), "users");
    auto claimed = claim_local_user(store(), fresh_user());
    ASSERT_FALSE(claimed);
    EXPECT_EQ(claimed.error().kind(), ErrorKind::Db);
  }
  EXPECT_EQ(query_integer("SELECT count(*) FROM users WHERE id = 'u-fresh'"), 0);
  EXPECT_EQ(setting(setting::kLocalUserId), kAna);
}

TEST_F(FirstRunTest, AnActiveWorkspaceThatCannotBeReadIsNotSwitchedAway) {
  // A second workspace gives a mistaken fallback somewhere to go: if a failed read were taken for
  // a missing row, the claim could settle on this one and overwrite the setting.
  exec("INSERT INTO workspaces (id, name, slug, created_at, updated_at) "
       "VALUES ('w0', 'Aardvark', 'aardvark', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  ASSERT_TRUE(write_setting(store(), setting::kActiveWorkspaceId, kWorkspace));
  {
    test::ReadRefusal refusal(store(), "workspaces", 1);
    auto claimed = claim_active_workspace(store(), kAna, "My workspace", "my-workspace");
    ASSERT_FALSE(claimed);
    EXPECT_EQ(claimed.error().kind(), ErrorKind::Db);
  }
  EXPECT_EQ(setting(setting::kActiveWorkspaceId), kWorkspace);
}

TEST_F(FirstRunTest, AWorkspaceIsMadeOnlyWhenThereIsNoneAndItsCreatorExists) {
  exec("DELETE FROM workspaces");
  // With no workspace left, one would have to be made, but the creator is unknown. The claim fails
  // as a whole, leaving neither a workspace nor the setting.
  auto nobody = claim_active_workspace(store(), "u-none", "My workspace", "my-workspace");
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error().display(), "user not found");
  EXPECT_EQ(query_integer("SELECT count(*) FROM workspaces"), 0);
  EXPECT_EQ(setting(setting::kActiveWorkspaceId), std::nullopt);

  auto made = claim_active_workspace(store(), kAna, "My workspace", "my-workspace");
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_TRUE(made->created);
  EXPECT_EQ(made->workspace.slug, "my-workspace");
  EXPECT_EQ(setting(setting::kActiveWorkspaceId), made->workspace.id);
  auto again = claim_active_workspace(store(), kAna, "My workspace", "my-workspace");
  ASSERT_TRUE(again);
  // The second claim finds the first one's workspace through the same call, so created is what
  // tells the caller the two apart.
  EXPECT_FALSE(again->created);
  EXPECT_EQ(again->workspace.id, made->workspace.id);
}

TEST_F(FirstRunTest, AWorkspaceClaimedByIdIsMadeWithTheJoinedSlugOnce) {
  const std::string id = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
  auto made = claim_workspace_by_id(store(), kAna, id, "Joined");
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_TRUE(made->created);
  // The slug is "joined-" followed by the id's first eight characters, 1b4e28ba.
  EXPECT_EQ(made->workspace.slug, "joined-1b4e28ba");
  auto again = claim_workspace_by_id(store(), kAna, id, "Joined");
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->created);
  // An id that already exists keeps its stored name, and the one passed is ignored. The claim
  // still makes that workspace the active one.
  auto existing = claim_workspace_by_id(store(), kAna, kWorkspace, "Ignored");
  ASSERT_TRUE(existing);
  EXPECT_FALSE(existing->created);
  EXPECT_EQ(existing->workspace.name, "Acme");
  EXPECT_EQ(setting(setting::kActiveWorkspaceId), kWorkspace);
}

}  // namespace
}  // namespace wenlo
