// The acting user and the local user who stands for the person at this device.
#include <gtest/gtest.h>

#include "core/records/users.hpp"
#include "core/store/read_refusal.hpp"
#include "ops/ops_context.hpp"
#include "ops/ops_fixture.hpp"

namespace wenlo {
namespace {

using ActingUser = test::EmptyStoreOps;

TEST_F(ActingUser, FirstResolutionMakesOneLocalUserAndTheNextReusesIt) {
  OpsContext first = context();
  auto id = acting_user_id(first);
  ASSERT_TRUE(id) << id.error().display();
  EXPECT_EQ(setting(setting::kLocalUserId), *id);
  auto user = load_user(store(), *id);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->display_name, "You");
  EXPECT_EQ(user->email, "");
  EXPECT_EQ(user->avatar_url, std::nullopt);
  EXPECT_EQ(user->created_at, test::kNow);

  OpsContext second = context();
  EXPECT_EQ(acting_user_id(second), *id);
  EXPECT_EQ(count("users"), 1);
}

TEST_F(ActingUser, OneContextLooksTheUserUpOnce) {
  OpsContext ctx = context();
  auto id = acting_user_id(ctx);
  ASSERT_TRUE(id);
  // Were the store asked again, it would now make a new local user.
  { auto lock = store().lock(); ASSERT_TRUE(lock->conn().execute_batch("DELETE FROM settings")); }
  EXPECT_EQ(acting_user_id(ctx), *id);
  EXPECT_EQ(count("users"), 1);
}

TEST_F(ActingUser, AStaleLocalUserIdIsReplacedByANewUser) {
  set_setting(setting::kLocalUserId, "u-gone");
  OpsContext ctx = context();
  auto id = acting_user_id(ctx);
  ASSERT_TRUE(id) << id.error().display();
  EXPECT_NE(*id, "u-gone");
  EXPECT_EQ(setting(setting::kLocalUserId), *id);
  EXPECT_EQ(count("users"), 1);
}

// The setting pointing nowhere while this device's "You" is still there: a
// second user with the same empty email would break every later resolution.
TEST_F(ActingUser, ARepairAdoptsTheLocalUserThatIsThere) {
  OpsContext setup = context();
  const std::string you = acting_user_id(setup).value();
  { auto lock = store().lock(); ASSERT_TRUE(lock->conn().execute_batch(
        "INSERT INTO users (id, email, display_name, created_at) VALUES "
        "('u-ana', 'ana@example.com', 'Ana', '2024-01-01 00:00:00+00:00')")); }
  struct Case {
    const char* what;
    std::optional<std::string> setting;  // none: removed
  } cases[] = {
      {"a user that is gone", "ghost"},
      {"no setting at all", std::nullopt},
      {"an empty id", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.setting) {
      set_setting(setting::kLocalUserId, *c.setting);
    } else {
      auto lock = store().lock();
      ASSERT_TRUE(lock->conn().execute_batch("DELETE FROM settings WHERE key = 'local_user_id'"));
    }
    for (int resolution = 0; resolution < 2; ++resolution) {
      OpsContext ctx = context();
      auto id = acting_user_id(ctx);
      ASSERT_TRUE(id) << id.error().display();
      EXPECT_EQ(*id, you);
    }
    EXPECT_EQ(setting(setting::kLocalUserId), you);
    EXPECT_EQ(count("users"), 2);
  }
}

TEST_F(ActingUser, AnExplicitUserIsTakenAsItIsWithoutLookingAnythingUp) {
  OpsContext ctx = context();
  ctx.explicit_user_id = "u-elsewhere";
  EXPECT_EQ(acting_user_id(ctx), "u-elsewhere");
  EXPECT_EQ(setting(setting::kLocalUserId), std::nullopt);
  EXPECT_EQ(count("users"), 0);
}

// A local user whose row cannot be read is not gone: making a second "You"
// would split the person's work between two users.
TEST_F(ActingUser, AnUnreadableLocalUserIsAnErrorNotASecondUser) {
  OpsContext setup = context();
  auto id = acting_user_id(setup);
  ASSERT_TRUE(id);
  for (int times : {1, test::ReadRefusal::kAlways}) {
    SCOPED_TRACE(times);
    OpsContext ctx = context();
    {
      test::ReadRefusal refusal(store(), "users", times);
      auto again = acting_user_id(ctx);
      ASSERT_FALSE(again);
      EXPECT_EQ(again.error().kind(), ErrorKind::Db);
      EXPECT_GE(refusal.refused(), 1);
    }
    EXPECT_EQ(count("users"), 1);
    EXPECT_EQ(setting(setting::kLocalUserId), *id);
    EXPECT_EQ(ctx.resolved_user_id, std::nullopt);
  }
}

TEST_F(ActingUser, AnUnreadableSettingIsAnError) {
  {
    test::ReadRefusal refusal(store(), "settings");
    OpsContext ctx = context();
    auto id = acting_user_id(ctx);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().kind(), ErrorKind::Db);
  }
  EXPECT_EQ(count("users"), 0);
}

}  // namespace
}  // namespace wenlo
