// The hybrid logical clock that stamps this replica's journal entries.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/sync.hpp"
#include "core/store/sqlite.hpp"

namespace wenlo {

Hlc make_hlc(std::int64_t wall, std::uint32_t counter, std::string_view device);

// The clock after `previous` at wall time `now_ms`: the wall time when it has
// moved past the previous wall, else the previous wall with the counter one
// up (at the largest counter the wall moves on by one instead), so clocks of
// one device only ever rise, also when the system clock goes back.
Hlc advance_hlc(const std::optional<Hlc>& previous, std::int64_t now_ms, std::string_view device);

// The clock of a new local entry, after this device's newest entry in the
// journal; runs on the locked connection inside the writing transaction.
Result<Hlc> next_hlc(sqlite::Connection& conn);
Result<Hlc> next_hlc(sqlite::Connection& conn, std::int64_t now_ms);

// By wall, then counter, then device byte by byte.
std::strong_ordering compare_hlc(const Hlc& a, const Hlc& b);

// The system clock in Unix milliseconds.
std::int64_t system_now_ms();

}  // namespace wenlo
