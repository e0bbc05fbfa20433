// The front-end's error reports as one log line each. The texts come from a
// page: control characters are escaped (a report cannot forge log lines) and
// each field is capped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wenlo::webhost {

inline constexpr std::size_t kFrontendFieldCap = 2000;

// `text` as a quoted JSON string, cut first at `cap` bytes (on a UTF-8
// boundary) with "…" after a cut.
std::string display_field(std::string_view text, std::size_t cap = kFrontendFieldCap);

// frontend error context="<context>" message="<message>", both quoted as above
std::string frontend_error_line(std::string_view context, std::string_view message);

}  // namespace wenlo::webhost
