// Goals (the `initiatives` table): the one-row read other operations use.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/planning.hpp"
#include "core/store/sqlite.hpp"

namespace wenlo {

// The whole goal; NotFound "goal".
Result<Initiative> query_initiative_by_id(sqlite::Connection& conn, std::string_view id);

}  // namespace wenlo
