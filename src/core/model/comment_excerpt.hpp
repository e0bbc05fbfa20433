// The short plain-text form of a comment that followers receive.
#pragma once

#include <string>
#include <string_view>

namespace wenlo {

// Markup dropped, white-space runs folded to one blank, trimmed; past 120
// characters cut (at a late blank when there is one) and ended with "…".
std::string comment_excerpt(std::string_view body);

}  // namespace wenlo
