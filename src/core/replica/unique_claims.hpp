// Values only one row of their scope may hold: a tag's name and a team's key
// in a workspace, a task's and a cycle's number in a team. Two devices can
// each give one to a different row; wherever the two rows meet, the claim
// with the older clock keeps the value and the other row takes a replacement
// (a name or key made from its own id, the team's next number), journalled
// as this device's change, so every device ends with the same values and no
// row waits for a value it can never have.
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/sync.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/replica/column_values.hpp"

namespace wenlo {

struct UniqueClaim {
  std::string_view table;
  std::string_view key;     // JSON key of the field
  std::string_view column;  // its column
  std::string_view scope;   // the column the value is unique within
};

// nullptr when the field of the table is no claim.
const UniqueClaim* find_claim(std::string_view table, std::string_view key);

// Settles `id`'s claim, made at `at`, on `value` within the scope
// `scope_value`: answers the value `id` is to hold, the one claimed or its
// replacement. A holder that yields is rewritten here.
Result<SqlValue> settle_claim(sqlite::Connection& conn, const UniqueClaim& claim, std::string_view workspace_id,
                              std::string_view id, const SqlValue& value, std::string_view scope_value,
                              const Hlc& at);

}  // namespace wenlo
