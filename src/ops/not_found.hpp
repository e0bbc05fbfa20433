// Telling "gone" from "could not tell": only a NotFound means a row is
// missing. Any other failure (a busy or unreadable file) must not be taken
// as absence, or a program would make a second of what is already there.
#pragma once

#include <optional>
#include <utility>

#include "core/base/core_error.hpp"

namespace wenlo {

// The value, none for NotFound, any other failure kept.
template <class T>
Result<std::optional<T>> unless_not_found(Result<T> found) {
  if (found) return std::optional<T>(std::move(*found));
  if (found.error().kind() == ErrorKind::NotFound) return std::optional<T>();
  return fail(std::move(found).error());
}

}  // namespace wenlo
