/*
 * Gives a new row the order key that sorts it after its owner's last row.
 */
#include "core/store/positions.hpp"

#include <optional>

#include "core/base/try.hpp"
#include "core/position/order_key.hpp"
#include "core/store/query.hpp"

namespace wenlo {

Result<std::string> position_after_last(sqlite::Connection& conn, std::string_view last_position_sql,
                                        std::string_view owner_id) {
  std::optional<std::string> last = TRY(query_first(conn, last_position_sql, text_column, owner_id));
  // No upper bound leaves the end open; an owner without rows passes none at either end.
  return order_key_between(last, std::nullopt);
}

}  // namespace wenlo
