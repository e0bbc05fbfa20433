// The one source of the current time: rows, journal clocks and every other
// "now" of the core read it here.
#pragma once

#include "core/base/timestamp.hpp"

namespace wenlo {

// The system clock in UTC, to the microsecond, so that rows written one
// after another by one operation keep their order when sorted by time.
Timestamp current_time();

}  // namespace wenlo
