/*
 * Works out the next run of repeating work, and due dates counted in days. Days and weeks are
 * added as a fixed number of seconds, months by the calendar, and the helpers give nullopt when
 * the sum overflows or leaves the range. The public functions turn that, or a time that
 * is_keepable refuses, into an Invalid error.
 */
#include "core/model/plan_rules.hpp"

#include <algorithm>
#include <optional>

namespace wenlo {
namespace {

constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kWeek = 7 * kDay;
constexpr int kMaxExtraSteps = 500;

const char* const kRunOutOfRange = "That interval puts the next run beyond the dates Wenlo can keep.";
const char* const kDueOutOfRange = "That number of days puts the due date beyond the dates Wenlo can keep.";

// `start` plus `count` periods of `unit` seconds, or nullopt when it leaves the range.
std::optional<Timestamp> plus_periods(Timestamp start, std::int64_t count, std::int64_t unit) {
  std::int64_t seconds = 0;
  if (__builtin_mul_overflow(count, unit, &seconds)) return std::nullopt;
  return start.plus_seconds(seconds);
}

std::optional<Timestamp> plus_months(Timestamp start, std::int64_t n) {
  const CivilDate d = start.date();
  std::int64_t k = 0;  // months since January of the start's year
  // n is at least 1, because advance_by_cadence raises a zero or negative interval to 1.
  if (__builtin_add_overflow(static_cast<std::int64_t>(d.month) - 1, n, &k)) return std::nullopt;
  // k >= 0 here and the year stays far inside 64 bits, so plain division serves.
  const std::int64_t year = d.year + k / 12;
  const auto month = static_cast<unsigned>(k % 12 + 1);
  if (year < Timestamp::kMinYear || year > Timestamp::kMaxYear) return std::nullopt;
  // A short month pulls the day back: 31 January plus one month gives k = 1, so February, and the
  // day becomes 28 or 29.
  const unsigned day = std::min(d.day, days_in_month(year, month));
  return Timestamp::from_civil(year, month, day, start.seconds_of_day(), start.nanos());
}

}  // namespace

Result<Timestamp> advance_by_cadence(Timestamp start, Cadence cadence, std::int64_t interval) {
  const std::int64_t n = std::max<std::int64_t>(interval, 1);
  std::optional<Timestamp> next;
  switch (cadence) {
    case Cadence::Daily: next = plus_periods(start, n, kDay); break;
    case Cadence::Weekly: next = plus_periods(start, n, kWeek); break;
    case Cadence::Monthly: next = plus_months(start, n); break;
  }
  if (!next || !is_keepable(*next)) return fail(invalid_error(kRunOutOfRange));
  return *next;
}

Result<Timestamp> next_run_after(Timestamp start, Cadence cadence, std::int64_t interval, Timestamp now) {
  auto c = advance_by_cadence(start, cadence, interval);
  // A run exactly at now counts as past. With an interval of 1, daily work gets at most 501 days
  // beyond start. An error from a step ends the loop and is returned.
  for (int steps = 0; c && *c <= now && steps < kMaxExtraSteps; ++steps) c = advance_by_cadence(*c, cadence, interval);
  return c;
}

// days is not raised to 1 as an interval is: 0 asks for now itself, and a negative count for an
// earlier time.
Result<Timestamp> due_after_days(Timestamp now, std::int64_t days) {
  auto due = plus_periods(now, days, kDay);
  if (!due || !is_keepable(*due)) return fail(invalid_error(kDueOutOfRange));
  return *due;
}

}  // namespace wenlo
