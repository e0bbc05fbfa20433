// Rows of other trackers' exports filed as tasks of one team.
#pragma once

#include <optional>
#include <string_view>

#include "core/base/timestamp.hpp"

namespace wenlo {

// A due-date cell: an RFC 3339 date and time with an offset (that instant),
// else the first of the calendar forms 2025-04-03, 03/04/2025 (day first),
// 04/03/2025, 3 Apr 2025 and Apr 3, 2025 that reads it (noon UTC that day);
// none for anything else.
std::optional<Timestamp> read_import_due_date(std::string_view cell);

}  // namespace wenlo
