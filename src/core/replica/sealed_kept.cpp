/*
 * Stores whole ops as JSON text by workspace and gives them back in sequence order until they are
 * dropped by id. Reading removes nothing, so a caller has to drop the ops it is done with or it
 * will get them again.
 */
#include "core/replica/sealed_kept.hpp"

#include "core/json/text.hpp"
#include "core/store/query.hpp"

namespace wenlo {

Status keep_sealed_ops(const Store& store, const std::vector<SyncOp>& ops) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    for (const SyncOp& op : ops) {
      // An op without a seq is stored with 0 and so sorts before those with a positive one. OR
      // IGNORE lets a conflicting stored op stand.
      TRY(run_sql(conn,
                  "INSERT OR IGNORE INTO sync_sealed_kept (workspace_id, op_id, seq, op) VALUES (?1, ?2, ?3, ?4)",
                  op.workspace_id, op.id, op.seq.value_or(0), json::to_text(op)));
    }
    return {};
  });
}

Result<std::vector<SyncOp>> kept_sealed_ops(const Store& store, std::string_view workspace_id) {
  auto texts = TRY(load_all(store, "SELECT op FROM sync_sealed_kept WHERE workspace_id = ?1 ORDER BY seq, op_id",
                            text_column, workspace_id));
  std::vector<SyncOp> ops;
  ops.reserve(texts.size());
  for (const std::string& text : texts) {
    auto op = json::from_text<SyncOp>(text);
    // One op that cannot be parsed fails the whole read, so the caller never gets a list with a
    // silent gap.
    if (!op) return fail(CoreError::serialization(std::move(op.error())));
    ops.push_back(std::move(*op));
  }
  return ops;
}

Result<std::int64_t> count_kept_sealed_ops(const Store& store, std::string_view workspace_id) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Result<std::int64_t> {
    auto n = TRY(query_first(conn, "SELECT count(*) FROM sync_sealed_kept WHERE workspace_id = ?1", integer_column,
                             workspace_id));
    return n.value_or(0);
  });
}

Status drop_kept_sealed_ops(const Store& store, std::string_view workspace_id, const std::vector<std::string>& ids) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    // An id that is not stored deletes nothing and is no error; the same id in another workspace
    // is left alone.
    for (const std::string& id : ids)
      TRY(run_sql(conn, "DELETE FROM sync_sealed_kept WHERE workspace_id = ?1 AND op_id = ?2", workspace_id, id));
    return {};
  });
}

}  // namespace wenlo
