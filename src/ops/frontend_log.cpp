/*
 * Writes each report as one error-level event under the commands log target, keeping both strings
 * as separate fields.
 */
#include "ops/frontend_log.hpp"

#include "core/log/log.hpp"

namespace wenlo {

void log_frontend_error(std::string_view context, std::string_view message) {
  log::event(log::Level::Error, log::target::kCommands, "frontend error", {{"context", context}, {"message", message}});
}

}  // namespace wenlo
