// The current time as the store writes it into rows.
#pragma once

#include "core/base/timestamp.hpp"

namespace wenlo {

// The system clock in UTC, to the microsecond, so that rows written one
// after another by one operation keep their order when sorted by time.
Timestamp current_time();

}  // namespace wenlo
