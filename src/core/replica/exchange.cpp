/*
 * Carries journal entries straight from one store to another: push_into reads what the source has
 * not pushed, applies it to the target, and marks it pushed only once the apply has succeeded, so
 * that a failure leaves the same entries to be sent again.
 */
#include "core/replica/exchange.hpp"

#include <string>

#include "core/base/try.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/replica/queue.hpp"
#include "core/replica/journal.hpp"

namespace wenlo {

Status journal_linked_user(const Store& store, std::string_view workspace_id, std::string_view user_id) {
  return in_transaction(store, [&](sqlite::Connection& conn) { return journal_user_once(conn, workspace_id, user_id); });
}

Result<std::vector<SyncOp>> unpushed_ops(const Store& store, std::int64_t limit) {
  return load_all(store,
                  "SELECT id, workspace_id, entity, entity_id, op, payload, hlc_wall, hlc_counter, device_id "
                  "FROM sync_ops WHERE pushed_at IS NULL ORDER BY hlc_wall, hlc_counter, device_id LIMIT ?1",
                  row_to_sync_op, limit);
}

Result<ApplyState> push_into(const Store& from, const Store& to) {
  // SQLite takes a negative LIMIT as no limit, so the whole backlog goes over in one call.
  auto ops = TRY(unpushed_ops(from, -1));
  auto state = TRY(apply_pulled_ops(to, ops));
  std::vector<std::string> ids;
  ids.reserve(ops.size());
  for (const SyncOp& op : ops) ids.push_back(op.id);
  TRY(mark_sync_ops_pushed(from, ids));
  return state;
}

}  // namespace wenlo
