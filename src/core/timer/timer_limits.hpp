// When a running timer counts as left running by mistake, and where it ends then.
#pragma once

#include <cstdint>
#include <optional>

#include "core/base/timestamp.hpp"

namespace wenlo {

// 16 hours and 1 minute: a timer that has run this long was forgotten.
inline constexpr std::int64_t kRunawayTimerSeconds = 57'660;
// 16 hours: where a forgotten timer is ended instead of at the moment it is stopped.
inline constexpr std::int64_t kTimerCapSeconds = 57'600;

// True when the entry is still running (no end) and has run at least
// kRunawayTimerSeconds whole seconds by `now`.
bool timer_ran_too_long(Timestamp started_at, const std::optional<Timestamp>& ended_at, Timestamp now);

// The end given to a runaway timer: its start plus kTimerCapSeconds.
Timestamp timer_cap_end(Timestamp started_at);

}  // namespace wenlo
