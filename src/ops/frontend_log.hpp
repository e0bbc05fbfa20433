// Errors the front-end reports about itself.
#pragma once

#include <string_view>

namespace wenlo {

// One error event "frontend error" with the context and the message as
// fields; the log line escapes whatever control characters they hold.
void log_frontend_error(std::string_view context, std::string_view message);

}  // namespace wenlo
