/*
 * Turns store messages into log events with fixed field names. Each call passes on the source
 * location defaulted in the header, so an event points at the store code that reported it and not
 * at these wrappers.
 */
#include "core/store/store_log.hpp"

#include "core/log/log.hpp"

namespace wenlo {

void log_store_failure(std::string_view message, const CoreError& error, std::string_view issue_id,
                       std::source_location where) {
  log::event(log::Level::Error, log::target::kStore, message, {{"error", error.display()}, {"issue", issue_id}}, where);
}

void log_store_info(std::string_view message, std::string_view field, std::string_view value,
                    std::source_location where) {
  log::event(log::Level::Info, log::target::kStore, message, {{field, value}}, where);
}

void log_store_warning(std::string_view message, std::string_view issue_id, std::source_location where) {
  log::event(log::Level::Warn, log::target::kStore, message, {{"issue", issue_id}}, where);
}

}  // namespace wenlo
