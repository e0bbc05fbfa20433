// User ids held inside texts the store owns rather than in columns: the
// owner of rules' conditions and actions, saved views' filters and the
// local user setting. Replacing a user moves these too.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

// Rewrites every such reference to `old_id` as `new_id`, on the caller's
// transaction. A rule or view whose text cannot be read is left as it is.
Status move_user_references(sqlite::Connection& conn, std::string_view old_id, std::string_view new_id);

}  // namespace wenlo
