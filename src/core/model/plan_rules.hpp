// Date rules of repeating work and of templates. The numbers come from
// users, so every step is checked: a date outside the years Wenlo keeps is
// an Invalid error, never a wrapped value.
#pragma once

#include <cstdint>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

// One step of `interval` cadences from `start` (an interval below 1 counts
// as 1). Monthly steps keep the day, clamped to the target month's length.
Result<Timestamp> advance_by_cadence(Timestamp start, Cadence cadence, std::int64_t interval);

// The first step after `now`, taking at most 501 steps; when the bound stops
// it, the last step is returned even though it is not after `now`.
Result<Timestamp> next_run_after(Timestamp start, Cadence cadence, std::int64_t interval, Timestamp now);

// A template's due date: `days` whole days of 86,400 s after `now`
// (0 gives now, a negative count a time in the past).
Result<Timestamp> due_after_days(Timestamp now, std::int64_t days);

}  // namespace wenlo
