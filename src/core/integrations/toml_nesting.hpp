// toml11 recurses once for every level of arrays, inline tables and dotted
// keys, so a small file nested deep enough overflows the stack. The text is
// measured before it is parsed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/integrations/file_layer.hpp"

namespace wenlo::integrations {

inline constexpr int kMostTomlNesting = 128;
inline constexpr std::size_t kMostTomlBytes = kMostAssistantFileBytes;

// Why the text is not given to the parser: "the file is larger than <n>
// bytes" or "the file nests deeper than <n> levels"; none when it may be.
std::optional<std::string> toml_refusal(std::string_view text);

}  // namespace wenlo::integrations
