// The script that hands one event to a page's bridge.
#pragma once

#include <string>
#include <string_view>

namespace wenlo::app {

// The page-side function the bridge defines to receive events.
inline constexpr std::string_view kEventReceiver = "__WENLO_SHELL_EVENT__";
// The one that hands a page the news of its own window (moved, resized,
// focus, close requested).
inline constexpr std::string_view kWindowEventReceiver = "__WENLO_WINDOW_EVENT__";

// A call of the receiver with the name and payload as JSON literals. A
// payload that is not JSON travels as null, so nothing but data reaches the
// page; U+2028 and U+2029 are escaped because older script parsers end a
// line at them, even inside a string.
std::string event_script(std::string_view event, std::string_view payload_json,
                         std::string_view receiver = kEventReceiver);

}  // namespace wenlo::app
