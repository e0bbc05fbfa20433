// Hand-ordered rows (goals, views, projects, milestones) take a key after
// the highest one of their owner, so a new row sorts last.
#pragma once

#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/store/sqlite.hpp"

namespace wenlo {

// `last_position_sql` answers the owner's highest position (?1 the owner's
// id) or no row; the key after it, "a0" when there is none.
Result<std::string> position_after_last(sqlite::Connection& conn, std::string_view last_position_sql,
                                        std::string_view owner_id);

}  // namespace wenlo
