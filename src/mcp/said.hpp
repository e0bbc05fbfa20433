// What a tool says when it fails: one sentence for the assistant. Store
// failures become their display text; our own sentences pass unchanged.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "core/base/core_error.hpp"
#include "core/base/try.hpp"

namespace wenlo::mcp {

template <class T>
using Said = std::expected<T, std::string>;

inline std::string failure_text(const CoreError& e) { return e.display(); }
inline std::string failure_text(std::string text) { return text; }

inline std::unexpected<std::string> refuse(std::string sentence) { return std::unexpected(std::move(sentence)); }

}  // namespace wenlo::mcp

// TRY for tool code: the first failure ends the tool with its sentence.
#define TRY_SAY(...) WENLO_TRY_SAY_IMPL(WENLO_TRY_CONCAT(wenlo_say_, __COUNTER__), __VA_ARGS__)
#define WENLO_TRY_SAY_IMPL(tmp, ...)                                                                  \
  ({                                                                                                 \
    auto&& tmp = (__VA_ARGS__);                                                                      \
    if (!tmp) return ::std::unexpected<::std::string>(::wenlo::mcp::failure_text(std::move(tmp).error())); \
    ::wenlo::detail::try_value(std::move(tmp));                                                      \
  })
