// TRY: unwraps a std::expected (a Result, a Status or any other), returning
// its error from the enclosing function. A statement expression (g++ and
// clang), so it can stand inside an expression:
//   auto row = TRY(load_row(conn, id));   // row is the value
//   TRY(write_row(conn, row));            // a Status: nothing to unwrap
// The enclosing function answers a std::expected whose error type takes the
// failure through ErrorInto, the one place that says how one error type
// becomes another.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "core/base/core_error.hpp"

namespace wenlo {

// How an error of type From becomes the error type To of the function TRY
// leaves. A type that can be built from the other needs nothing more; a pair
// that cannot is specialised here, next to the others, so every caller sees
// the same rule.
template <class To, class From>
struct ErrorInto {
  static To convert(From&& error)
    requires std::constructible_from<To, From&&>
  {
    return To(std::move(error));
  }
};

// A failure said in words (the assistants' tools, the developer tool's
// output) is the text shown to the user.
template <>
struct ErrorInto<std::string, CoreError> {
  static std::string convert(CoreError&& error) { return error.display(); }
};

}  // namespace wenlo

namespace wenlo::detail {

// What TRY leaves behind: the moved-out value, or nothing for a void result.
template <class E>
decltype(auto) try_value(E&& e) {
  if constexpr (std::is_void_v<typename std::remove_cvref_t<E>::value_type>) {
    return;
  } else {
    return std::move(*e);
  }
}

// The error TRY returns, becoming the enclosing function's expected type.
template <class From>
struct TryFailure {
  From error;

  template <class T, class To>
  operator std::expected<T, To>() && {
    return std::unexpected<To>(ErrorInto<To, From>::convert(std::move(error)));
  }
};

template <class E>
TryFailure<typename std::remove_cvref_t<E>::error_type> try_failure(E&& e) {
  return {std::move(e).error()};
}

}  // namespace wenlo::detail

#define WENLO_TRY_CONCAT2(a, b) a##b
#define WENLO_TRY_CONCAT(a, b) WENLO_TRY_CONCAT2(a, b)

#define TRY(...) WENLO_TRY_IMPL(WENLO_TRY_CONCAT(wenlo_try_, __COUNTER__), __VA_ARGS__)
#define WENLO_TRY_IMPL(tmp, ...)                                          \
  ({                                                                     \
    auto&& tmp = (__VA_ARGS__);                                          \
    if (!tmp) return ::wenlo::detail::try_failure(std::move(tmp));       \
    ::wenlo::detail::try_value(std::move(tmp));                          \
  })
