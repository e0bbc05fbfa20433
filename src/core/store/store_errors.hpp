// Error builders of the store beyond the core's own: not-found for a borrowed
// id, and the row-read failure of a JSON column whose text cannot be read.
#pragma once

#include <expected>
#include <string_view>

#include "core/base/core_error.hpp"

namespace wenlo {

CoreError not_found_error_str(const char* entity, std::string_view id);

// The row-read failure of Invalid("unreadable <thing>: <reader's error>"),
// where the thing is what the column holds ("view", "rule", ...).
CoreError unreadable(const JsonError& error, std::string_view thing);

// The read value, or the unreadable failure of its column.
template <class T>
Result<T> unreadable_error(std::expected<T, JsonError> read, std::string_view thing) {
  if (read) return std::move(*read);
  return fail(unreadable(read.error(), thing));
}

}  // namespace wenlo
