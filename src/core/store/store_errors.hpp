// Error builders of the store beyond the core's own: not-found for a borrowed
// id, and the row-read failures of values that cannot become record fields.
#pragma once

#include <expected>
#include <string_view>

#include "core/base/core_error.hpp"

namespace wenlo {

CoreError not_found_error_str(const char* entity, std::string_view id);

// A row-read failure (the Db kind) carrying the error's display text, as a
// conversion failure of a text value at column 0.
CoreError row_error(const CoreError& error);

// The JSON columns whose unreadable text has a message of its own.
enum class Unreadable { Actions, Conditions, Trigger, Template, View, Update, Activity, Op, Rule };

// "unreadable actions: ", "unreadable conditions: ", ...
std::string_view unreadable_prefix(Unreadable what);

// row_error of Invalid("unreadable <thing>: <reader's error>").
CoreError unreadable(const JsonError& error, Unreadable what);

// The read value, or the unreadable failure of its column.
template <class T>
Result<T> unreadable_error(std::expected<T, JsonError> read, Unreadable what) {
  if (read) return std::move(*read);
  return fail(unreadable(read.error(), what));
}

}  // namespace wenlo
