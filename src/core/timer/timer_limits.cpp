#include "core/timer/timer_limits.hpp"

namespace wenlo {

bool timer_ran_too_long(Timestamp started_at, const std::optional<Timestamp>& ended_at, Timestamp now) {
  if (ended_at) return false;
  // Whole seconds, truncated toward zero; only positive spans can reach the limit.
  std::int64_t seconds = now.seconds() - started_at.seconds();
  if (seconds > 0 && now.nanos() < started_at.nanos()) --seconds;
  return seconds >= kRunawayTimerSeconds;
}

Timestamp timer_cap_end(Timestamp started_at) {
  if (auto end = started_at.plus_seconds(kTimerCapSeconds)) return *end;
  // Only a start within 16 hours of the last representable instant gets here;
  // such a timer can never have run too long, so the latest instant will do.
  return *Timestamp::from_civil(Timestamp::kMaxYear, 12, 31, 86'399, 999'999'999);
}

}  // namespace wenlo
