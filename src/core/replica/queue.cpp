/*
 * Writes journal entries, reads the unpushed ones and marks them as pushed. An entry stays in the
 * queue while its pushed_at is null, so marking it is what keeps the next read from returning it.
 */
#include "core/replica/queue.hpp"

#include "core/base/clock.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/replica/journal.hpp"

namespace wenlo {

Status record_sync_ops(const Store& store, const std::vector<SyncOp>& ops) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    // The id of the op is not handed on, but its clock is.
    for (const SyncOp& op : ops)
      TRY(record_sync_op(conn, op.workspace_id, op.entity, op.entity_id, op.op, op.fields, op.at));
    return {};
  });
}

Result<std::vector<SyncOp>> pending_sync_ops(const Store& store, std::string_view workspace_id, std::int64_t limit) {
  // The limit is ?1 and the workspace ?2, so the arguments follow those numbers and not their
  // order in the text.
  return load_all(store,
                  "SELECT id, workspace_id, entity, entity_id, op, payload, hlc_wall, hlc_counter, device_id "
                  "FROM sync_ops WHERE pushed_at IS NULL AND workspace_id = ?2 "
                  "ORDER BY hlc_wall, hlc_counter, device_id LIMIT ?1",
                  row_to_sync_op, limit, workspace_id);
}

Status mark_sync_ops_pushed(const Store& store, const std::vector<std::string>& ids) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    // One time for the whole batch, read once.
    Timestamp now = store.now();
    for (const std::string& id : ids) TRY(run_sql(conn, "UPDATE sync_ops SET pushed_at = ?2 WHERE id = ?1", id, now));
    return {};
  });
}

}  // namespace wenlo
