/*
 * Opens a store file twice under log captures and compares the first capture, line by line, with
 * the migration table.
 */
#include <gtest/gtest.h>

#include "core/log/line.hpp"
#include "core/log/log_capture.hpp"
#include "core/schema/migrations.hpp"
#include "core/store/store.hpp"
#include "core/store/temp_dir.hpp"

namespace wenlo {
namespace {

// Opening a new file logs each migration as it is applied; opening it again logs none.
TEST(MigrationLog, EachAppliedMigrationIsOneInfoEvent) {
  test::TempDir dir;
  std::vector<std::string> lines;
  {
    // The inner scope ends this capture before the second one starts, so its lines are copied out
    // first.
    test::LogCapture captured(log::Filter(log::Level::Info));
    ASSERT_TRUE(open_store_file(dir.file("w.db")));
    lines = captured.lines();
  }
  ASSERT_EQ(lines.size(), migrations().size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Migration& m = migrations()[i];
    std::string name;
    // The name is formatted by the logger's own function, so the expected text is written the way
    // the log writes values.
    log::append_value(name, m.name);
    EXPECT_NE(lines[i].find(" INFO wenlo_core::store::migrations: migrations.cpp:"), std::string::npos) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(": applying migration version=" + std::to_string(m.version) + " name=" + name))
        << lines[i];
  }
  // Trace lets the lowest level through too, so an empty text means nothing was logged, not merely
  // nothing at info level.
  test::LogCapture again(log::Filter(log::Level::Trace));
  ASSERT_TRUE(open_store_file(dir.file("w.db")));
  EXPECT_EQ(again.text(), "");
}

}  // namespace
}  // namespace wenlo
