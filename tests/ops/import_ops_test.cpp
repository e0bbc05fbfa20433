// Filing an export's rows: the checks made before anything is written, the
// tags shared across case, and a failure part-way that says how far it got.
#include <gtest/gtest.h>

#include "ops/import_ops.hpp"
#include "ops/ops_fixture.hpp"

namespace wenlo {
namespace {

class ImportOpsTest : public test::BoardOps {
 protected:
  // Aims at the fixture's own team in w1. Cases that need another target build the arguments
  // themselves.
  ApplyImportArgs import(std::string text, std::map<std::string, std::string> status_map = {}) {
    return ApplyImportArgs{"w1", kTeam, std::move(text), std::move(status_map)};
  }
  std::int64_t tasks() { return count("issues"); }
  std::int64_t tags() { return count("labels"); }
};

TEST_F(ImportOpsTest, FilesRowsWithMappedColumnsAndSharedTags) {
  OpsContext ctx = context();
  const auto filed = apply_tracker_import(
      ctx, import("Title,Status,Labels\nOne,Doing,bug\nTwo,doing,\"Bug, ui\"\nThree,,\n", {{"Doing", kDoing}}));
  ASSERT_TRUE(filed) << filed.error().display();
  EXPECT_EQ(*filed, 3u);
  EXPECT_EQ(texts("SELECT state_id FROM issues ORDER BY number"),
            (std::vector<std::string>{kDoing, kTodo, kTodo}));  // a status differing in case is not mapped
  EXPECT_EQ(texts("SELECT name FROM labels ORDER BY name"), (std::vector<std::string>{"bug", "ui"}));
  // A header without rows is a success with nothing filed, not an error.
  EXPECT_EQ(apply_tracker_import(ctx, import("Title\n")).value(), 0u);
}

TEST_F(ImportOpsTest, ChecksTheTargetBeforeWritingAnything) {
  add_second_team("started");
  // The second workspace has to exist, so that its case is about the team not belonging to it. The
  // answer is the same as for a team that doesn't exist at all.
  exec("INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w2', 'Other', 'other', "
       "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  struct Case {
    ApplyImportArgs args;
    std::string error;
  };
  // The row carries a tag as well, so the zero counts at the end show that neither tasks nor tags
  // are written before the target is checked.
  const std::string text = "Title,Labels\nOne,bug\n";
  const Case cases[] = {
      {import(text, {{"Doing", "s-other"}}), "A status is mapped to a column this team doesn't have."},
      {ApplyImportArgs{"w1", "t2", text, {}}, "This team has no columns to import into."},
      {ApplyImportArgs{"w2", kTeam, text, {}}, "team not found"},
      {ApplyImportArgs{"w1", "t-none", text, {}}, "team not found"},
  };
  OpsContext ctx = context();
  for (const auto& c : cases) {
    const auto filed = apply_tracker_import(ctx, c.args);
    ASSERT_FALSE(filed) << c.error;
    EXPECT_EQ(filed.error().display(), c.error);
  }
  EXPECT_EQ(tasks(), 0);
  EXPECT_EQ(tags(), 0);
}

// The import stops at the first refused row and keeps those before it. In the first run that row
// leads, so nothing was filed and the message carries no count. In the second, One and Two stay
// and Four is not filed.
TEST_F(ImportOpsTest, AFailurePartWaySaysHowManyWereFiled) {
  exec("CREATE TRIGGER refuse_boom BEFORE INSERT ON issues WHEN NEW.title = 'Boom' "
       "BEGIN SELECT RAISE(ABORT, 'boom'); END");
  OpsContext ctx = context();
  const auto first = apply_tracker_import(ctx, import("Title\nBoom\nTwo\n"));
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().display().find("Filed"), std::string::npos) << first.error().display();

  const auto later = apply_tracker_import(ctx, import("Title\nOne\nTwo\nBoom\nFour\n"));
  ASSERT_FALSE(later);
  EXPECT_TRUE(later.error().display().starts_with("Filed 2 of 4 tasks, then: ")) << later.error().display();
  // Two rows in total also shows that the first run didn't go on to file the row after Boom.
  EXPECT_EQ(tasks(), 2);
}

}  // namespace
}  // namespace wenlo
