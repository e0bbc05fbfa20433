#include "core/timer/timer_limits.hpp"

#include <gtest/gtest.h>

namespace wenlo {
namespace {

Timestamp at(std::string_view text) { return parse_timestamp(text).value(); }

TEST(TimerRanTooLong, HoldsFromSixteenHoursAndOneMinuteOfARunningTimer) {
  struct Case {
    std::string_view started, now;
    bool ended;
    bool too_long;
  };
  const Case cases[] = {
      {"2026-03-01T08:00:00Z", "2026-03-02T00:00:59Z", false, false},  // 16 h 0 min 59 s
      {"2026-03-01T08:00:00Z", "2026-03-02T00:01:00Z", false, true},   // 16 h 1 min
      {"2026-03-01T08:00:00Z", "2026-03-09T00:00:00Z", false, true},
      {"2026-03-01T08:00:00Z", "2026-03-09T00:00:00Z", true, false},   // ended entries never
      // Whole seconds, truncated: 57,659.9 seconds is still under the limit.
      {"2026-03-01T08:00:00.5Z", "2026-03-02T00:01:00.4Z", false, false},
      {"2026-03-01T08:00:00.5Z", "2026-03-02T00:01:00.5Z", false, true},
      {"2026-03-02T08:00:00Z", "2026-03-01T08:00:00Z", false, false},  // a start in the future
  };
  for (const auto& c : cases) {
    const auto started = at(c.started);
    const auto ended = c.ended ? std::optional<Timestamp>(at(c.now)) : std::nullopt;
    EXPECT_EQ(timer_ran_too_long(started, ended, at(c.now)), c.too_long) << c.started << " .. " << c.now;
  }
}

TEST(TimerCapEnd, IsTheStartPlusSixteenHours) {
  EXPECT_EQ(timer_cap_end(at("2026-03-01T08:00:00.25Z")), at("2026-03-02T00:00:00.25Z"));
  EXPECT_EQ(timer_cap_end(at("2026-12-31T20:00:00Z")), at("2027-01-01T12:00:00Z"));
  // At the end of the representable years the end stays at the last instant.
  const auto last = *Timestamp::from_civil(Timestamp::kMaxYear, 12, 31, 86'399, 999'999'999);
  const auto near_last = *last.plus_seconds(-3'600);
  EXPECT_EQ(timer_cap_end(near_last), last);
}

}  // namespace
}  // namespace wenlo
