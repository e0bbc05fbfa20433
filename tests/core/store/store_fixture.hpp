// A store opened on a fresh file of its own for each test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/store/store.hpp"
#include "core/store/temp_dir.hpp"
#include "core/store/test_store.hpp"

namespace wenlo::test {

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = open_test_store(path());
    ASSERT_TRUE(s) << s.error().display();
    store_.emplace(std::move(*s));
  }
  Store& store() { return *store_; }
  std::string path() const { return dir_.file("wenlo.db"); }
  // One integer answered by a query on the store's connection.
  std::int64_t query_integer(const std::string& sql) {
    auto lock = store_->lock();
    auto v = lock->conn().query_integer(sql);
    EXPECT_TRUE(v) << sql << ": " << v.error().display();
    return v.value_or(-1);
  }

  TempDir dir_;
  std::optional<Store> store_;
};

}  // namespace wenlo::test
