// Values that arrive from other replicas, checked against the kind of their
// column and brought into the form this store writes, before any is bound.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/core_error.hpp"
#include "core/json/value.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/replica/entity_specs.hpp"

namespace wenlo {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

// null, a flag as 0 or 1, an integer, a string, an array or object as its
// compact JSON text; nullopt for any other number.
std::optional<SqlValue> json_to_sql_value(const json::Value& value);

// The value as the column holds it, or why it cannot go there.
std::expected<SqlValue, std::string> column_value(const ColumnSpec& column, const json::Value& value);

// Whether the stored column (read as `typeof(col), col`) already holds the
// value, timestamps compared as instants and JSON as values.
Result<bool> stored_value_equals(const sqlite::Row& row, const ColumnSpec& column, const SqlValue& value);

Status bind_sql_value(sqlite::Statement& st, int i, const SqlValue& value);

// Whether an engine failure is a constraint the row breaks, rather than a fault.
bool is_constraint_violation(const CoreError& error);

}  // namespace wenlo
