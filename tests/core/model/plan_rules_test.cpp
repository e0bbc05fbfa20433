/*
 * Checks the date arithmetic behind recurring issues and due dates: one cadence step, the search
 * for the next run after a given time, and a due date some days ahead. Every result goes through
 * shown, which turns a timestamp or a refusal into text, so a table row can expect either. The
 * tables cover short months, intervals below one, overflowing counts and both ends of the kept
 * years.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/model/plan_rules.hpp"
#include "entity_fixtures.hpp"

namespace wenlo {
namespace {

using testing::ts;

// The extreme counts show that huge input ends in an ordinary result or refusal, not in overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
const char* const kTooFar = "That interval puts the next run beyond the dates Wenlo can keep.";

// The written timestamp, or the Invalid message.
std::string shown(const Result<Timestamp>& r) {
  // A refusal of another kind gets a prefix and so can't match an expected message.
  if (r) return r->to_text();
  return (r.error().kind() == ErrorKind::Invalid ? "" : "NOT INVALID ") + r.error().display();
}

// Intervals below 1 count as 1: weekly with -4 moves from 30 January to 6 February, and even kMin
// days moves one day on. Monthly steps keep the day and time but fall back to the last day of a
// shorter month, so 31 January leads to 29 February in 2024 and to 28 February in 2023.
TEST(AdvanceByCadence, OneStep) {
  struct Case {
    const char* start;
    Cadence cadence;
    std::int64_t interval;
    const char* expected;
  };
  // The weekly count kMax / 604'800 + 1 is the first whose length in seconds no longer fits in 64
  // bits, as a week has 604'800 seconds. The smaller large counts fit as numbers and are refused
  // for the year they would reach.
  const Case cases[] = {
      {"2024-01-30T09:00:00Z", Cadence::Daily, 3, "2024-02-02T09:00:00Z"},
      {"2024-01-30T09:00:00Z", Cadence::Weekly, 2, "2024-02-13T09:00:00Z"},
      {"2024-01-30T09:00:00Z", Cadence::Daily, 0, "2024-01-31T09:00:00Z"},
      {"2024-01-30T09:00:00Z", Cadence::Weekly, -4, "2024-02-06T09:00:00Z"},
      {"2024-01-31T09:00:00Z", Cadence::Monthly, 1, "2024-02-29T09:00:00Z"},
      {"2023-01-31T09:00:00Z", Cadence::Monthly, 1, "2023-02-28T09:00:00Z"},
      {"2024-02-29T09:00:00Z", Cadence::Monthly, 1, "2024-03-29T09:00:00Z"},
      {"2024-01-15T09:00:00Z", Cadence::Monthly, 13, "2025-02-15T09:00:00Z"},
      {"2024-01-15T09:00:00Z", Cadence::Monthly, 0, "2024-02-15T09:00:00Z"},
      {"2024-12-31T23:59:59.123456789Z", Cadence::Monthly, 2, "2025-02-28T23:59:59.123456789Z"},
      {"2024-11-30T08:00:00Z", Cadence::Monthly, 1, "2024-12-30T08:00:00Z"},
      {"1900-01-29T00:00:00Z", Cadence::Monthly, 1, "1900-02-28T00:00:00Z"},
      {"2000-01-29T00:00:00Z", Cadence::Monthly, 1, "2000-02-29T00:00:00Z"},
      // Steps end in the year 9999: past it they are refused, never wrapped.
      {"9999-11-30T08:00:00Z", Cadence::Monthly, 1, "9999-12-30T08:00:00Z"},
      {"9999-12-15T00:00:00Z", Cadence::Monthly, 1, kTooFar},
      {"2024-01-15T09:00:00Z", Cadence::Monthly, 100'000, kTooFar},
      {"2024-01-15T09:00:00Z", Cadence::Monthly, 3'130'000, kTooFar},
      {"2024-01-15T09:00:00Z", Cadence::Monthly, 3'200'000, kTooFar},
      {"9999-12-30T09:00:00Z", Cadence::Daily, 1, "9999-12-31T09:00:00Z"},
      {"2024-01-15T09:00:00Z", Cadence::Monthly, kMax, kTooFar},
      {"2024-01-15T09:00:00Z", Cadence::Daily, kMax, kTooFar},
      {"2024-01-15T09:00:00Z", Cadence::Weekly, kMax / 604'800 + 1, kTooFar},
      {"2024-01-15T09:00:00Z", Cadence::Daily, 100'000'000, kTooFar},
      {"2024-01-15T09:00:00Z", Cadence::Daily, kMin, "2024-01-16T09:00:00Z"},
      {"9999-12-31T00:00:00Z", Cadence::Daily, 1, kTooFar},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown(advance_by_cadence(ts(c.start), c.cadence, c.interval)), c.expected)
        << c.start << " " << json::word_of(c.cadence) << " " << c.interval;
}

TEST(AdvanceByCadence, AStartOutsideTheKeptYearsTakesNoStep) {
  // Only a file from an earlier build holds such a time.
  const Timestamp before = Timestamp::from_civil(-1, 12, 1, 0, 0).value();
  // One day later is still in the year -1, so the step is refused although the arithmetic itself
  // works.
  EXPECT_EQ(shown(advance_by_cadence(before, Cadence::Daily, 1)), kTooFar);
  const Timestamp after = Timestamp::from_civil(10'000, 1, 1, 0, 0).value();
  EXPECT_EQ(shown(advance_by_cadence(after, Cadence::Monthly, 1)), kTooFar);
}

TEST(AdvanceByCadence, DayClampDoesNotStick) {
  auto feb = advance_by_cadence(ts("2024-01-31T09:00:00Z"), Cadence::Monthly, 1);
  ASSERT_TRUE(feb);
  // A step knows only its own start. Once 31 January has become 29 February, the 31 is lost and
  // the next step gives 29 March, not 31 March.
  EXPECT_EQ(shown(advance_by_cadence(*feb, Cadence::Monthly, 1)), "2024-03-29T09:00:00Z");
}

// At least one step is taken, even when the start is already later than now: the weekly row starts
// on 1 March, has now in February and still gives 8 March.
TEST(NextRunAfter, FirstStepAfterNowWithinTheBound) {
  struct Case {
    const char* start;
    Cadence cadence;
    std::int64_t interval;
    const char* now;
    const char* expected;
  };
  // Steps build on each other, not on the first start: monthly from 31 January runs 29 February,
  // 29 March, 29 April, where counting from the start would give 30 April. The number of steps is
  // bounded, so after a long gap the result can still lie before now, and a caller can't assume
  // otherwise.
  const Case cases[] = {
      {"2024-03-01T09:00:00Z", Cadence::Daily, 1, "2024-03-10T12:00:00Z", "2024-03-11T09:00:00Z"},
      // A step equal to now is not later than now.
      {"2024-03-01T09:00:00Z", Cadence::Daily, 1, "2024-03-11T09:00:00Z", "2024-03-12T09:00:00Z"},
      {"2024-03-01T09:00:00Z", Cadence::Weekly, 1, "2024-02-01T00:00:00Z", "2024-03-08T09:00:00Z"},
      {"2024-01-31T09:00:00Z", Cadence::Monthly, 1, "2024-04-01T00:00:00Z", "2024-04-29T09:00:00Z"},
      // 1,000 days behind: 501 steps in all, still in the past.
      {"2021-06-05T09:00:00Z", Cadence::Daily, 1, "2024-03-01T09:00:00Z", "2022-10-19T09:00:00Z"},
      {"2024-03-01T09:00:00Z", Cadence::Daily, kMax, "2024-03-10T12:00:00Z", kTooFar},
      // A later step leaving the range is refused too.
      {"9999-12-01T00:00:00Z", Cadence::Weekly, 1, "9999-12-31T00:00:00Z", kTooFar},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown(next_run_after(ts(c.start), c.cadence, c.interval, ts(c.now))), c.expected) << c.start;
}

// Unlike a cadence interval, the number of days is taken as given: 0 keeps the date and -2 goes
// back two days. The time of day stays.
TEST(DueAfterDays, WholeDaysOrInvalid) {
  const Timestamp now = ts("2024-05-01T14:30:00Z");
  const char* const kDueTooFar = "That number of days puts the due date beyond the dates Wenlo can keep.";
  struct Case {
    std::int64_t days;
    const char* expected;
  };
  // The limits come in pairs one day apart: 2'913'052 days reaches the last kept date and
  // 2'913'053 is refused, and likewise -739'372 and -739'373 at the lower end.
  const Case cases[] = {
      {3, "2024-05-04T14:30:00Z"},  {0, "2024-05-01T14:30:00Z"},   {-2, "2024-04-29T14:30:00Z"},
      {kMax, kDueTooFar},           {kMin, kDueTooFar},            {100'000'000, kDueTooFar},
      {-100'000'000, kDueTooFar},
      // The kept years end at 9999-12-31 and begin at 0000-01-01.
      {2'913'052, "9999-12-31T14:30:00Z"},
      {2'913'053, kDueTooFar},
      {3'000'000, kDueTooFar},
      {-739'372, "0000-01-01T14:30:00Z"},
      {-739'373, kDueTooFar},
      {-800'000, kDueTooFar},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(due_after_days(now, c.days)), c.expected) << c.days;
}

}  // namespace
}  // namespace wenlo
