/*
 * Builds two store errors: one forwards to the core's not-found builder, the other assembles its
 * message and wraps an Invalid error as a row failure.
 */
#include "core/store/store_errors.hpp"

#include <string>

#include "core/sqlite/sqlite.hpp"

namespace wenlo {

CoreError not_found_error_str(const char* entity, std::string_view id) { return not_found_error(entity, id); }

CoreError unreadable(const JsonError& error, std::string_view thing) {
  std::string message = "unreadable ";
  message += thing;
  message += ": ";
  message += error.text();
  return sqlite::row_error(CoreError::invalid(std::move(message)));
}

}  // namespace wenlo
