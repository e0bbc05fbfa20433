// The store-change relay's probe, each call standing for one period: the
// first value is the baseline; other connections' commits count once per
// period; the program's own writes never; a failed read changes nothing.
#include <gtest/gtest.h>

#include <deque>

#include "app/store_watch.hpp"
#include "core/store/settings.hpp"
#include "commands/host.hpp"
#include "commands/sticky_program.hpp"
#include "core/store/temp_dir.hpp"
#include "core/store/test_store.hpp"
#include "ops/ops_context.hpp"
#include "core/json/value_tree.hpp"
#include "ops/sticky_ops.hpp"

namespace wenlo::stickies {
namespace {

class RelayTest : public ::testing::Test {
 protected:
  Store open() { return open_store_file(dir_.file("wenlo.db")).value(); }
  wenlo::test::TempDir dir_;
};

TEST_F(RelayTest, AnotherConnectionsCommitsCountOncePerPeriodAndOurSavesNever) {
  Store ours = open();
  Store theirs = open();
  ASSERT_TRUE(write_setting(theirs, "before", "1"));
  app::StoreWatch relay(ours);
  EXPECT_FALSE(relay.changed()) << "a commit before the first read is the baseline";

  ASSERT_TRUE(write_setting(theirs, "a", "1"));
  ASSERT_TRUE(write_setting(theirs, "b", "2"));
  EXPECT_TRUE(relay.changed()) << "two commits in one period";
  EXPECT_FALSE(relay.changed()) << "told once";

  // A note made and saved through the notes' own command table, on the
  // relay's connection.
  auto registry = commands::sticky_program_registry();
  ASSERT_TRUE(registry);
  commands::CommandHost host(std::move(*registry), ours, Clock{}, 1, 1);
  OpsContext ctx(ours);
  auto user = ensure_local_user(ours, system_now);
  ASSERT_TRUE(user);
  auto note = create_sticky_note(ctx, user->id);
  ASSERT_TRUE(note) << note.error().display();
  auto opened = host.call("sticky_bootstrap", R"({"id":")" + note->id + R"("})");
  ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->text : "");
  json::Value sticky = json::parse(opened->text).value()["sticky"];
  sticky["content"] = "milk";
  json::Value args = json::Value::object();
  args["sticky"] = sticky;
  auto saved = host.call("save_sticky", json::write(args));
  ASSERT_TRUE(saved && saved->ok()) << (saved ? saved->text : "");
  EXPECT_FALSE(relay.changed()) << "our own writes";
}

TEST(RelayProbe, FailedReadsKeepTheBaseline) {
  // Each row: what one read gives (a value, or -1 for a failure) and whether
  // that period tells the pages.
  struct Period {
    std::int64_t read;
    bool told;
  };
  const Period periods[] = {{-1, false}, {5, false}, {-1, false}, {5, false}, {-1, false},
                            {7, true},   {-1, false}, {7, false}, {6, true}};
  std::size_t at = 0;
  app::StoreWatch relay([&]() -> Result<std::int64_t> {
    std::int64_t v = periods[at].read;
    if (v < 0) return std::unexpected(CoreError::invalid("database is locked"));
    return v;
  });
  for (at = 0; at < std::size(periods); ++at) EXPECT_EQ(relay.changed(), periods[at].told) << "period " << at;
}

}  // namespace
}  // namespace wenlo::stickies
