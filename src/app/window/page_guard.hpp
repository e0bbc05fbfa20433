// What a window's page may not do: leave the front-end, open windows, show
// script dialogs or take device permissions.
#pragma once

#include <webkit2/webkit2.h>

namespace wenlo::app {

void guard_page(WebKitWebView* view);

}  // namespace wenlo::app
