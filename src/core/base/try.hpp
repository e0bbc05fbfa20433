// TRY: unwraps a Result or Status, returning its error from the enclosing
// function. A statement expression (g++ and clang), so it can stand inside
// an expression:
//   auto row = TRY(load_row(conn, id));   // row is the value
//   TRY(write_row(conn, row));            // a Status: nothing to unwrap
// The enclosing function must answer a Result<...> or a Status.
#pragma once

#include <type_traits>
#include <utility>

#include "core/base/core_error.hpp"

namespace wenlo::detail {

// What TRY leaves behind: the moved-out value, or nothing for a Status.
template <class E>
decltype(auto) try_value(E&& e) {
  if constexpr (std::is_void_v<typename std::remove_cvref_t<E>::value_type>) {
    return;
  } else {
    return std::move(*e);
  }
}

}  // namespace wenlo::detail

#define WENLO_TRY_CONCAT2(a, b) a##b
#define WENLO_TRY_CONCAT(a, b) WENLO_TRY_CONCAT2(a, b)

#define TRY(...) WENLO_TRY_IMPL(WENLO_TRY_CONCAT(wenlo_try_, __COUNTER__), __VA_ARGS__)
#define WENLO_TRY_IMPL(tmp, ...)                                            \
  ({                                                                       \
    auto&& tmp = (__VA_ARGS__);                                            \
    if (!tmp) return ::std::unexpected<::wenlo::CoreError>(std::move(tmp).error()); \
    ::wenlo::detail::try_value(std::move(tmp));                            \
  })
