// The wenlo: scheme, serving the embedded front-end to the windows.
#pragma once

#include <webkit2/webkit2.h>

namespace wenlo::app {

inline constexpr const char* kAppScheme = "wenlo";

// Registers the scheme on the context, as secure, every answer carrying the
// content-security policy.
void register_asset_scheme(WebKitWebContext* context);

}  // namespace wenlo::app
