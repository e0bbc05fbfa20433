/*
 * Turns a change of a row's JSON form into a list of fields and hands it to journal_local_op as an
 * insert or an update. Whole rows go through diff_fields; a single field is passed on directly.
 */
#include "core/replica/row_journal.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "core/base/try.hpp"
#include "core/replica/journal.hpp"

namespace wenlo {

Status journal_insert(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, const json::Value& row) {
  // Compared with an empty object, each key of the row counts as new, so an insert needs no field
  // list of its own.
  return journal_local_op(conn, workspace_id, entity, entity_id, OpKind::Insert,
                          diff_fields(json::Value::object(), row, {}));
}

Status journal_update(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, const json::Value& before, const json::Value& after) {
  return journal_local_op(conn, workspace_id, entity, entity_id, OpKind::Update, diff_fields(before, after, {}));
}

Status journal_field(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                     std::string_view entity_id, std::string field, json::Value value) {
  std::vector<FieldOp> fields;
  // Built by hand, as there is no earlier value to compare with; its clock is left
  // default-constructed.
  fields.push_back(FieldOp{std::move(field), std::move(value), {}});
  return journal_local_op(conn, workspace_id, entity, entity_id, OpKind::Update, std::move(fields));
}

}  // namespace wenlo
