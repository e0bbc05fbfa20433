// Names that must not be blank: stored trimmed, refused before anything is
// locked when nothing is left.
#pragma once

#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

// The name without white space at either end, or Invalid `refusal`.
inline Result<std::string> required_name(std::string_view name, std::string_view refusal) {
  std::string trimmed(trim_white_space(name));
  if (trimmed.empty()) return fail(invalid_error(refusal));
  return trimmed;
}

}  // namespace wenlo
