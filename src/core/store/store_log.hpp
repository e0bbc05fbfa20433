// Events the store reports about work done after a commit, under the store's
// log target, with the fields the other programs' logs carry.
#pragma once

#include <source_location>
#include <string_view>

#include "core/base/core_error.hpp"

namespace wenlo {

// Level error: <message> error=<display> issue=<id>
void log_store_failure(std::string_view message, const CoreError& error, std::string_view issue_id,
                       std::source_location where = std::source_location::current());
// Level info: <message> <field>=<value>
void log_store_info(std::string_view message, std::string_view field, std::string_view value,
                    std::source_location where = std::source_location::current());
// Level warn: <message> issue=<id>
void log_store_warning(std::string_view message, std::string_view issue_id,
                       std::source_location where = std::source_location::current());

}  // namespace wenlo
