// Where "now" comes from: the system clock in the programs, a fixed or
// stepping instant in tests and in checks run from the shell.
#pragma once

#include <functional>

#include "core/base/timestamp.hpp"

namespace wenlo {

// The system clock in UTC, to the microsecond, so that rows written one
// after another by one operation keep their order when sorted by time.
Timestamp current_time();

using Clock = std::function<Timestamp()>;

// Always answers `at`.
Clock fixed_clock(Timestamp at);

}  // namespace wenlo
