// An optional text argument handed on to the store as a view of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wenlo {

inline std::optional<std::string_view> view_of(const std::optional<std::string>& s) {
  return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

}  // namespace wenlo
