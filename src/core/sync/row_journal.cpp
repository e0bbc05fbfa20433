/*
 * Records a change to one row as a sync operation. Each function first draws a clock stamp from
 * the connection, then builds the field changes and hands both to `record_sync_op`, whose status
 * it returns. Without a stamp nothing is recorded.
 */
#include "core/sync/row_journal.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "core/base/try.hpp"
#include "core/sync/hlc.hpp"
#include "core/sync/journal.hpp"

namespace wenlo {

Status journal_insert(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, const json::Value& row) {
  auto at = TRY(next_hlc(conn));
  // Diffed against an empty object, the new row has no earlier field values to match.
  return record_sync_op(conn, workspace_id, entity, entity_id, OpKind::Insert, diff_fields(json::Value::object(), row, at),
                        at);
}

Status journal_update(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, const json::Value& before, const json::Value& after) {
  auto at = TRY(next_hlc(conn));
  return record_sync_op(conn, workspace_id, entity, entity_id, OpKind::Update, diff_fields(before, after, at), at);
}

Status journal_field(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                     std::string_view entity_id, std::string field, json::Value value) {
  auto at = TRY(next_hlc(conn));
  std::vector<FieldOp> fields;
  // The value is recorded without comparing it to the old one, and it shares its stamp with the
  // operation.
  fields.push_back(FieldOp{std::move(field), std::move(value), at});
  return record_sync_op(conn, workspace_id, entity, entity_id, OpKind::Update, std::move(fields), at);
}

}  // namespace wenlo
