/*
 * Turns JSON values into what SQLite columns hold, and compares them with what is already stored.
 * column_value handles null itself, then picks a checker by the column's kind; a checker answers
 * either the value in stored form or a text saying what was expected. json_to_sql_value converts
 * by the JSON type alone, with no column to check against. stored_value_equals allows for
 * timestamps and JSON written differently but meaning the same.
 */
#include "core/replica/column_values.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/stored_time.hpp"

namespace wenlo {

namespace {

// The primary result code for a broken constraint.
constexpr int kSqliteConstraint = 19;

std::optional<std::int64_t> json_integer(const json::Value& value) {
  // The library counts unsigned numbers as integers too, so they are kept out here and tested
  // against the signed limit below. 9223372036854775807 passes, and one more is refused.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

using Checked = std::expected<SqlValue, std::string>;

Checked refuse(const json::Value& value, std::string_view wanted) {
  // The refused value is quoted whole in the message.
  return std::unexpected("expected " + std::string(wanted) + ", got " + json::write(value));
}

Checked checked_text(const ColumnSpec&, const json::Value& v) {
  if (!v.is_string()) return refuse(v, "text");
  return SqlValue(v.get<std::string>());
}

Checked checked_integer(const ColumnSpec&, const json::Value& v) {
  auto n = json_integer(v);
  if (!n) return refuse(v, "an integer");
  return SqlValue(*n);
}

Checked checked_flag(const ColumnSpec&, const json::Value& v) {
  if (!v.is_boolean()) return refuse(v, "true or false");
  return SqlValue(std::int64_t{v.get<bool>() ? 1 : 0});
}

// Every timestamp is written in this store's own text form, so that text
// order stays time order among the stored values.
Checked checked_timestamp(const ColumnSpec&, const json::Value& v) {
  if (!v.is_string()) return refuse(v, "a timestamp");
  auto t = read_stored_timestamp(v.get_ref<const std::string&>());
  // A time that can be read may still lie outside what is_keepable accepts; both cases give the
  // same message.
  if (!t || !is_keepable(*t)) return refuse(v, "a timestamp");
  return SqlValue(stored_timestamp_text(*t));
}

// An object or array, or JSON text of one (a view's query travels as text).
Checked checked_json(const ColumnSpec&, const json::Value& v) {
  if (v.is_object() || v.is_array()) return SqlValue(json::write(v));
  if (v.is_string()) {
    // Text is parsed and written again, so spacing from another writer does not reach the column.
    // Text of a bare number or string is refused.
    auto parsed = json::parse(v.get_ref<const std::string&>());
    if (parsed && (parsed->is_object() || parsed->is_array())) return SqlValue(json::write(*parsed));
  }
  return refuse(v, "a JSON object or array");
}

Checked checked_word(const ColumnSpec& column, const json::Value& v) {
  if (v.is_string() && std::ranges::find(column.words, v.get_ref<const std::string&>()) != column.words.end())
    return SqlValue(v.get<std::string>());
  return refuse(v, "one of the known words");
}

using Checker = Checked (*)(const ColumnSpec&, const json::Value&);

// By ColumnKind, in its order.
constexpr Checker kCheckers[] = {checked_text, checked_integer, checked_flag,
                                 checked_timestamp, checked_json, checked_word};

}  // namespace

std::optional<SqlValue> json_to_sql_value(const json::Value& value) {
  if (value.is_null()) return SqlValue(nullptr);
  if (value.is_boolean()) return SqlValue(std::int64_t{value.get<bool>() ? 1 : 0});
  if (value.is_number()) {
    auto n = json_integer(value);
    // Fractions have no stored form here, and 1.0 counts as one because the library parses it as
    // floating point.
    if (!n) return std::nullopt;
    return SqlValue(*n);
  }
  if (value.is_string()) return SqlValue(value.get<std::string>());
  return SqlValue(json::write(value));
}

std::expected<SqlValue, std::string> column_value(const ColumnSpec& column, const json::Value& value) {
  if (value.is_null()) {
    if (column.nullable) return SqlValue(nullptr);
    return std::unexpected(std::string("a value is required"));
  }
  // The kind is the index into kCheckers, and null has been dealt with, so no checker has to
  // expect it.
  return kCheckers[static_cast<std::size_t>(column.kind)](column, value);
}

Result<bool> stored_value_equals(const sqlite::Row& row, const ColumnSpec& column, const SqlValue& value) {
  // typeof() names the storage class of this one value, which in SQLite can differ from the
  // column's declared type. A real or blob falls through to false.
  const std::string type = TRY(row.text(0));
  if (type == "null") return std::holds_alternative<std::nullptr_t>(value);
  if (type == "integer") {
    const auto* n = std::get_if<std::int64_t>(&value);
    return n && *n == TRY(row.integer(1));
  }
  const auto* text = std::get_if<std::string>(&value);
  if (type != "text" || !text) return false;
  const std::string stored = TRY(row.text(1));
  // Equal text settles the matter without parsing; the slower comparisons below run when the texts
  // differ.
  if (stored == *text) return true;
  if (column.kind == ColumnKind::Timestamp) {
    auto a = parse_stored_timestamp(stored);
    auto b = parse_stored_timestamp(*text);
    return a && b && *a == *b;
  }
  if (column.kind == ColumnKind::Json) {
    auto a = json::parse(stored);
    auto b = json::parse(*text);
    return a && b && *a == *b;
  }
  return false;
}

Status bind_sql_value(sqlite::Statement& st, int i, const SqlValue& value) {
  // The variant's current type picks the overload of bind.
  return std::visit([&](const auto& v) { return st.bind(i, v); }, value);
}

bool is_constraint_violation(const CoreError& error) {
  // SQLite's extended codes keep the primary code in the low byte: a unique violation is 2067, and
  // 2067 & 0xff is 19.
  return error.kind() == ErrorKind::Db && (error.db_error().code & 0xff) == kSqliteConstraint;
}

}  // namespace wenlo
