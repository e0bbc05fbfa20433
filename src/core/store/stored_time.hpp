// The text forms of timestamps in the database. The store writes
// "2024-05-01 09:30:00.5+00:00" (text order is time order among these);
// a few values are written with "T" instead of the space. Reading takes both.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

// "YYYY-MM-DD HH:MM:SS[.fff|.ffffff|.fffffffff]+00:00".
std::string stored_timestamp_text(const Timestamp& t);
// The same with "T" between date and time.
std::string rfc3339_stored_text(const Timestamp& t);

// Strict read of a stored value: date, "T" or a space, time, an optional
// fraction, then an optional offset (+HH:MM, +HHMM, +HH or Z; none is UTC).
// A year outside 0000-9999 reads in its signed form ("+10000"): nothing
// writes one now, but a file from an earlier build may hold it.
std::expected<Timestamp, std::string> read_stored_timestamp(std::string_view text);

// For comparing stored values as instants: RFC 3339 in either separator form,
// with an offset; anything else is nullopt.
std::optional<Timestamp> parse_stored_timestamp(std::string_view text);

// A TEXT column in either stored form; other text fails as a conversion error.
Result<Timestamp> read_timestamp_column(const sqlite::Row& row, int i);
Result<std::optional<Timestamp>> read_optional_timestamp_column(const sqlite::Row& row, int i);

}  // namespace wenlo

// A timestamp is bound in the store's text form ("2024-05-01 09:30:00.5+00:00").
template <>
struct wenlo::sqlite::Binding<wenlo::Timestamp> {
  static Status bind(Statement& st, int i, const Timestamp& v);
};
