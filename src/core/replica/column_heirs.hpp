// Where the tasks of a deleted column go. The deleting device chooses, and
// its delete carries the choice ("heirId"), kept in the column's tombstone:
// a task that another device filed or moved into the column, arriving
// after it went, follows the rest of its tasks on every device.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/sync.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

inline constexpr std::string_view kHeirField = "heirId";

// Another column of the team, one of the same kind first, then by place.
// When the team has no other column left (deletes made at once on several
// devices), its standing column: one row with an id made from the team's,
// the same on every device, created here and journalled.
Result<std::optional<std::string>> nearest_column(sqlite::Connection& conn, std::string_view team_id,
                                                  std::string_view column_id, std::string_view kind);

// The column of `team_id` that stands for `column_id`: itself when it is
// here, else the heir its tombstone names (and that one's heir when it went
// too); without a known heir, through a circle of columns deleted at once,
// or on another board, the team's first column (or its standing column,
// as above, when none is left). nullopt when the column, an heir or the
// team has not arrived yet: whatever names it must wait. A column being
// deleted (`leaving`) is never the answer, even when deletes made at once
// name each other.
Result<std::optional<std::string>> column_heir(sqlite::Connection& conn, std::string_view column_id,
                                               std::string_view team_id, std::string_view leaving = {});

// A deleted column's tombstone clock: when its tasks moved on.
Result<std::optional<Hlc>> column_deleted_at(sqlite::Connection& conn, std::string_view column_id);

}  // namespace wenlo
