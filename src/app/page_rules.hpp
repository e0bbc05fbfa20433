// Which addresses a window may show, and which links leave for the desktop's
// own handler. Everything else is refused.
#pragma once

#include <string_view>

namespace wenlo::app {

inline constexpr std::string_view kAppOrigin = "wenlo://app/";
inline constexpr std::string_view kMainPage = "wenlo://app/index.html";

// A page of the embedded front-end: the only thing a window shows, and the
// only caller the bridge answers.
bool is_app_page(std::string_view uri);

// A link a page opens in a new window that goes to the desktop's handler
// instead: http, https and mailto.
bool opens_with_desktop(std::string_view uri);

}  // namespace wenlo::app
