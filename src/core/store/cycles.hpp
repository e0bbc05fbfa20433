// Reads of cycles that other operations run on the locked connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/planning.hpp"
#include "core/store/sqlite.hpp"

namespace wenlo {

// The name, else "Cycle " and the number, as history shows a cycle; none for
// no id, an id not stored, or any failure.
std::optional<std::string> cycle_label(sqlite::Connection& conn, const std::optional<std::string>& cycle_id);

// The whole cycle; no row is the engine's no-row failure.
Result<Cycle> query_cycle_by_id(sqlite::Connection& conn, std::string_view cycle_id);

// The span of the same length that starts when this one ends; Invalid when
// its end lies beyond the years a time can hold.
Result<Timestamp> end_of_following_span(const Timestamp& starts_at, const Timestamp& ends_at);

}  // namespace wenlo
