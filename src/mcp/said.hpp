// What a tool says when it fails: one sentence for the assistant. Store
// failures become their display text (TRY passes them on so, through
// ErrorInto); our own sentences pass unchanged.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "core/base/core_error.hpp"
#include "core/base/try.hpp"

namespace wenlo::mcp {

template <class T>
using Said = std::expected<T, std::string>;

inline std::unexpected<std::string> refuse(std::string sentence) { return std::unexpected(std::move(sentence)); }

}  // namespace wenlo::mcp
