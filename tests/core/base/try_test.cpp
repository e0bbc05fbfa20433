/*
 * Checks that TRY yields the value of a successful result and otherwise returns the error from the
 * enclosing function at once. The helpers fail on request, and a shared counter records how far
 * the function under test got before it stopped.
 */
#include "core/base/try.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace wenlo;

namespace {

// The boxed value can be moved but not copied, so unwrapping it also shows that TRY works with
// move-only types.
Result<std::unique_ptr<int>> make_box(bool ok, int value) {
  if (!ok) return fail(invalid_error("no box"));
  return std::make_unique<int>(value);
}

Status check(bool ok) {
  if (!ok) return fail(conflict_error("checked"));
  return {};
}

int steps_run = 0;

// Unwraps two values and a status; each failure must stop the function there.
Result<int> sum_of_boxes(bool first, bool middle, bool second) {
  // The counter is global and outlives each call, so it must start again at zero here or the cases
  // would add up.
  steps_run = 0;
  auto a = TRY(make_box(first, 2));
  ++steps_run;
  TRY(check(middle));
  ++steps_run;
  int b = *TRY(make_box(second, 3));  // inside an expression
  ++steps_run;
  return *a + b;
}

}  // namespace

TEST(Try, UnwrapsValuesAndStopsAtTheFirstError) {
  struct Case {
    bool first, middle, second;
    std::optional<int> value;
    ErrorKind kind;
    int steps;
  };
  // The step count equals the number of TRY lines passed: a failing middle check stops after one
  // step with the Conflict kind. In the first row the kind is only a filler, since it is compared
  // only when no value is expected.
  const Case cases[] = {
      {true, true, true, 5, ErrorKind::Invalid, 3},
      {false, true, true, std::nullopt, ErrorKind::Invalid, 0},
      {true, false, true, std::nullopt, ErrorKind::Conflict, 1},
      {true, true, false, std::nullopt, ErrorKind::Invalid, 2},
  };
  for (const auto& c : cases) {
    auto r = sum_of_boxes(c.first, c.middle, c.second);
    EXPECT_EQ(steps_run, c.steps);
    if (c.value) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, *c.value);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind(), c.kind);
    }
  }
}

TEST(Try, PassesTheErrorUnchangedIntoAStatus) {
  auto f = []() -> Status {
    // The enclosing function returns a Status while the expression is a Result of another type, so
    // only the error can cross over.
    TRY(make_box(false, 1));
    return {};
  };
  auto s = f();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "no box");
}
