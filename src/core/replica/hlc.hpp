// The hybrid logical clock that stamps this replica's journal entries, and
// the device id it carries.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/sync.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

Hlc make_hlc(std::int64_t wall, std::uint32_t counter, std::string_view device);

// The clock after `previous` at wall time `now_ms`: the wall time when it has
// moved past the previous wall, else the previous wall with the counter one
// up (at the largest counter the wall moves on by one instead), so clocks of
// one device only ever rise, also when the system clock goes back.
Hlc advance_hlc(const std::optional<Hlc>& previous, std::int64_t now_ms, std::string_view device);

// The clock of a new local entry, after this device's newest entry in the
// journal; runs on the locked connection inside the writing transaction.
// Without `now_ms`, the wall is the connection's time in Unix milliseconds.
Result<Hlc> next_hlc(sqlite::Connection& conn);
Result<Hlc> next_hlc(sqlite::Connection& conn, std::int64_t now_ms);

// How far ahead of this device's wall clock a clock from elsewhere may move
// the local one: a device whose clock is years off must not drag every
// other device's edits along with it.
inline constexpr std::int64_t kRemoteClockLeadMs = 86'400'000;

// Remembers the newest clock seen from elsewhere, which next_hlc then passes;
// a clock more than kRemoteClockLeadMs past `now_ms` is left out.
Status fold_remote_clock(sqlite::Connection& conn, const Hlc& seen, std::int64_t now_ms);

// By wall, then counter, then device byte by byte.
std::strong_ordering compare_hlc(const Hlc& a, const Hlc& b);

// This replica's device id (the setting "device_id"), made on first need;
// runs on the locked connection, inside the caller's transaction when one is open.
Result<std::string> ensure_device_id(sqlite::Connection& conn);

}  // namespace wenlo
