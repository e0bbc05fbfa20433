// A store on a new file for a test, quickly: every file starts as a copy of
// one migrated when the test program first needs it (migrating a file takes
// a flush per step), and its connection writes without flushing (the files
// stay real; only a crash of the machine could lose what they hold).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/try.hpp"
#include "core/store/store.hpp"
#include "core/store/temp_dir.hpp"

namespace wenlo::test {

inline const std::string& migrated_template_file() {
  static TempDir dir;
  static const std::string path = [] {
    std::string p = dir.file("template.db");
    // Closed at once: the copy is the whole database, with no write-ahead log beside it.
    auto made = open_store_file(p);
    EXPECT_TRUE(made) << made.error().display();
    return p;
  }();
  return path;
}

// A file already there (a test's second handle) is opened as it is.
inline Result<Store> open_test_store(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path)) std::filesystem::copy_file(migrated_template_file(), path, ec);
  if (ec) ADD_FAILURE() << "copying the migrated file to " << path << ": " << ec.message();
  auto store = TRY(open_store_file(path));
  {
    auto lock = TRY(store.lock());
    TRY(lock.conn().execute_batch("PRAGMA synchronous = OFF"));
  }
  return store;
}

}  // namespace wenlo::test
