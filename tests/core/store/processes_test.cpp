// Several programs on one file at the same moment, as real processes.
#include <gtest/gtest.h>

#include <string>

#include "core/store/child_processes.hpp"
#include "core/store/migrations.hpp"
#include "core/store/store.hpp"
#include "core/store/temp_dir.hpp"

namespace wenlo {
namespace {

// Each round opens a file that does not exist yet, or one two migrations
// behind, from four processes at once: all four must succeed.
TEST(Processes, OpeningOneFileAtOnceSucceedsForAll) {
  for (int round = 0; round < 12; ++round) {
    test::TempDir dir;
    std::string path = dir.file("wenlo.db");
    if (round % 2 == 1) {
      auto conn = sqlite::Connection::open(path).value();
      for (const Migration& m : migrations()) {
        if (m.version > 13) break;
        ASSERT_TRUE(conn.execute_batch(m.sql));
      }
      ASSERT_TRUE(conn.execute_batch("PRAGMA user_version = 13"));
    }
    auto codes = test::run_together(4, [&](int) {
      auto store = open_store_file(path);
      if (!store) {
        std::fprintf(stderr, "open failed: %s\n", store.error().display().c_str());
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(codes, (std::vector<int>(4, 0))) << "round " << round;
    auto conn = sqlite::Connection::open(path).value();
    EXPECT_EQ(conn.query_integer("PRAGMA user_version").value(), kSchemaVersion);
  }
}

}  // namespace
}  // namespace wenlo
