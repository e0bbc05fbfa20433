// The operations under test run on a store of their own file, with a clock
// fixed at one instant.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/base/timestamp.hpp"
#include "core/store/board_fixture.hpp"
#include "core/store/settings.hpp"
#include "core/store/store_fixture.hpp"
#include "ops/ops_context.hpp"

namespace wenlo::test {

// 2024-06-01T12:00:00Z.
inline constexpr Timestamp kNow = Timestamp::from_parts(1'717'243'200, 0);

template <class Base>
class OpsFixtureOn : public Base {
 protected:
  OpsContext context() { return OpsContext(this->store(), [] { return kNow; }); }

  std::optional<std::string> setting(std::string_view key) {
    auto value = read_setting(this->store(), key);
    EXPECT_TRUE(value) << value.error().display();
    return value.value_or(std::nullopt);
  }
  void set_setting(std::string_view key, std::string_view value) {
    ASSERT_TRUE(write_setting(this->store(), key, value));
  }
  std::int64_t count(const std::string& table) { return this->query_integer("SELECT count(*) FROM " + table); }
};

// A new, empty database.
using EmptyStoreOps = OpsFixtureOn<StoreFixture>;
// One workspace "w1" with three people and the team "t1" with a column of each kind.
using BoardOps = OpsFixtureOn<BoardFixture>;

}  // namespace wenlo::test
