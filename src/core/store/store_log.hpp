// Events the store reports about work done after a commit, written as one
// structured line to standard error under the store's target.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"

namespace wenlo {

// "ERROR wenlo_core::store::sqlite: <message> error=<display> issue=<id>"
void log_store_failure(std::string_view message, const CoreError& error, std::string_view issue_id);
// "INFO wenlo_core::store::sqlite: <message> <field>=<value>"
void log_store_info(std::string_view message, std::string_view field, std::string_view value);
// "WARN wenlo_core::store::sqlite: <message> issue=<id>"
void log_store_warning(std::string_view message, std::string_view issue_id);

}  // namespace wenlo
