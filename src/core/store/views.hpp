// Saved views: the one-row read other operations use.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/view.hpp"
#include "core/store/sqlite.hpp"

namespace wenlo {

// The whole view; no row is the engine's no-row failure.
Result<View> query_view_by_id(sqlite::Connection& conn, std::string_view id);

}  // namespace wenlo
