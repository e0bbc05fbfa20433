/*
 * Reads the system clock into a Timestamp cut to whole microseconds, and wraps one instant as a
 * Clock.
 */
#include "core/base/clock.hpp"

#include <chrono>

namespace wenlo {

Timestamp current_time() {
  using namespace std::chrono;
  auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  auto seconds = micros / 1'000'000;
  auto rest = micros % 1'000'000;
  // Division truncates toward zero, so before 1970 the remainder can be negative: -1 microsecond
  // becomes second -1 plus 999,999.
  if (rest < 0) {
    rest += 1'000'000;
    --seconds;
  }
  return Timestamp::from_parts(seconds, static_cast<std::uint32_t>(rest * 1000));
}

Clock fixed_clock(Timestamp at) {
  return [at] { return at; };
}

}  // namespace wenlo
