/*
 * Turns local writes into rows of sync_ops, each with a clock and an empty pushed_at. The typed
 * helpers convert a row to JSON and pass it to journal_insert or journal_update, while deletes and
 * user entries draw or receive a clock and go straight to record_sync_op, which writes the row
 * after journalling the users it refers to. No transaction is opened here: the caller must hold
 * one around both the data change and these calls, or the two can come apart.
 */
#include "core/sync/journal.hpp"

#include <nlohmann/json.hpp>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/sqlite/query.hpp"
#include "core/sync/entity_specs.hpp"
#include "core/sync/hlc.hpp"
#include "core/sync/row_journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kNeverJournalled = "updatedAt";

}  // namespace

bool field_changed(const json::Value& before, std::string_view key, const json::Value& value) {
  if (key == kNeverJournalled) return false;
  auto it = before.find(key);
  // A key that before lacks counts as changed, even when its new value is null.
  return it == before.end() || *it != value;
}

// Compares by the keys of after. From {name: "A", color: "red", updatedAt: 1} to {name: "B",
// color: "red", updatedAt: 2} only name = "B" comes out. A key found only in before yields
// nothing, so a cleared field has to be present as null to be noticed. All the results share one
// clock.
std::vector<FieldOp> diff_fields(const json::Value& before, const json::Value& after, const Hlc& at) {
  std::vector<FieldOp> out;
  // Two values that are not both objects give an empty list, not an error.
  if (!before.is_object() || !after.is_object()) return out;
  for (const auto& [key, value] : after.items()) {
    if (field_changed(before, key, value)) out.push_back(FieldOp{key, value, at});
  }
  return out;
}

namespace {

// The user's row as its first journal entry in the workspace, so that a
// member's work that names them can land on other devices.
Status journal_user_at(sqlite::Connection& conn, std::string_view workspace_id, std::string_view user_id,
                       const Hlc& at) {
  auto journalled = TRY(query_first(conn,
                                    "SELECT 1 FROM sync_ops WHERE entity = 'users' AND entity_id = ?1 "
                                    "AND workspace_id = ?2 LIMIT 1",
                                    integer_column, user_id, workspace_id));
  // Any earlier entry for this user in this workspace is enough, so later changes to their name or
  // avatar are not picked up here.
  if (journalled) return {};
  auto fields = TRY(query_first(
      conn, "SELECT email, display_name, avatar_url FROM users WHERE id = ?1",
      [&](const sqlite::Row& r) -> Result<std::vector<FieldOp>> {
        // Starts as null so that a user without an avatar still gets an avatarUrl field and the
        // entry has the same four fields for everyone.
        json::Value avatar = nullptr;
        if (auto url = TRY(r.optional_text(2))) avatar = *url;
        return std::vector<FieldOp>{FieldOp{"id", std::string(user_id), at}, FieldOp{"email", TRY(r.text(0)), at},
                                    FieldOp{"displayName", TRY(r.text(1)), at}, FieldOp{"avatarUrl", avatar, at}};
      },
      user_id));
  // An unknown user is passed over without an error, so the change that names them is still
  // recorded.
  if (!fields) return {};
  return record_sync_op(conn, workspace_id, "users", user_id, OpKind::Insert, std::move(*fields), at);
}

// Finds users through the entity's spec: a field counts when its name is the key of a reference to
// the users table and its value is a string. A null, such as a cleared reference, is skipped, and
// an entity without a spec has nothing to look for.
Status journal_referred_users(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                              const std::vector<FieldOp>& fields, const Hlc& at) {
  const EntitySpec* spec = find_entity_spec(entity);
  if (!spec) return {};
  for (const EntityRef& ref : spec->references) {
    if (ref.table != "users") continue;
    for (const FieldOp& f : fields)
      if (f.field == ref.key && f.value->is_string())
        TRY(journal_user_at(conn, workspace_id, f.value->get_ref<const std::string&>(), at));
  }
  return {};
}

}  // namespace

Status journal_user_once(sqlite::Connection& conn, std::string_view workspace_id, std::string_view user_id) {
  auto at = TRY(next_hlc(conn));
  return journal_user_at(conn, workspace_id, user_id, at);
}

Status record_sync_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, OpKind op, std::vector<FieldOp> fields, const Hlc& at) {
  // An update that changed no field leaves no entry. A delete also comes with no fields but must
  // be recorded, hence the test on the kind.
  if (op == OpKind::Update && fields.empty()) return {};
  // Entries for users go in ahead of this one and carry the same clock.
  TRY(journal_referred_users(conn, workspace_id, entity, fields, at));
  return run_sql(conn,
                 "INSERT INTO sync_ops (id, workspace_id, entity, entity_id, op, payload, hlc_wall, hlc_counter, "
                 "device_id, pushed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULL)",
                 new_uuid_v4(), workspace_id, entity, entity_id, json::word_of(op), json::to_text(fields), at.wall,
                 at.counter, at.device);
}

// The overloads below set the entity name from the row's type, so a caller cannot pair a row with
// the wrong table.
Status record_insert_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const TimeEntry& row) {
  return journal_insert(conn, workspace_id, "time_entries", entity_id, json::to_value(row));
}

Status record_insert_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const Cycle& row) {
  return journal_insert(conn, workspace_id, "cycles", entity_id, json::to_value(row));
}

Status record_insert_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const Milestone& row) {
  return journal_insert(conn, workspace_id, "milestones", entity_id, json::to_value(row));
}

Status record_attachment_insert_op(sqlite::Connection& conn, std::string_view workspace_id,
                                   std::string_view entity_id, const json::Value& row) {
  return journal_insert(conn, workspace_id, "attachments", entity_id, row);
}

Status record_update_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const TimeEntry& before, const TimeEntry& after) {
  return journal_update(conn, workspace_id, "time_entries", entity_id, json::to_value(before),
                              json::to_value(after));
}

Status record_update_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const Cycle& before, const Cycle& after) {
  return journal_update(conn, workspace_id, "cycles", entity_id, json::to_value(before),
                              json::to_value(after));
}

Status record_delete_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                        std::string_view entity_id) {
  // One clock serves both the tombstone and the journal entry, so they agree on when the row was
  // deleted.
  auto at = TRY(next_hlc(conn));
  TRY(record_tombstone(conn, entity, entity_id, at));
  return record_sync_op(conn, workspace_id, entity, entity_id, OpKind::Delete, {}, at);
}

Status record_tombstone(sqlite::Connection& conn, std::string_view entity, std::string_view entity_id,
                        const Hlc& at) {
  // What the row's fields won from elsewhere no longer matters once it is gone.
  TRY(run_sql(conn, "DELETE FROM sync_field_clocks WHERE entity = ?1 AND entity_id = ?2", entity, entity_id));
  // The first tombstone stands: if one exists at clock 5, a second delete at clock 8 leaves it at
  // 5.
  return run_sql(conn,
                 "INSERT INTO sync_tombstones (entity, entity_id, hlc_wall, hlc_counter, device_id) "
                 "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (entity, entity_id) DO NOTHING",
                 entity, entity_id, at.wall, at.counter, at.device);
}

Result<json::Value> row_to_link_json(const sqlite::Row& row) {
  json::Value link = json::Value::object();
  link["to"] = TRY(row.text(0));
  link["kind"] = TRY(row.text(1));
  return link;
}

Result<json::Value> issue_links_json(sqlite::Connection& conn, std::string_view issue_id) {
  // A fixed order matters because JSON arrays are compared element by element: the same links in
  // another order would look like a change. A task without links gives an empty array, not null.
  auto links = TRY(query_all(
      conn, "SELECT to_issue_id, kind FROM issue_relations WHERE from_issue_id = ?1 ORDER BY to_issue_id, kind",
      row_to_link_json, issue_id));
  json::Value array = json::Value::array();
  for (auto& link : links) array.push_back(std::move(link));
  return array;
}

Status record_issue_links_op(sqlite::Connection& conn, std::string_view issue_id) {
  // A task that does not exist is the engine's no-row failure, not NotFound.
  auto workspace_id = TRY(require_row(
      query_first(conn, "SELECT workspace_id FROM issues WHERE id = ?1", text_column, issue_id), sqlite::no_rows_error()));
  // The full list is journalled as one value, not just the link that was added or removed. It is
  // read from the table as it stands, so call this after the relations have been written.
  auto links = TRY(issue_links_json(conn, issue_id));
  return journal_field(conn, workspace_id, "issues", issue_id, "links", std::move(links));
}

// Expects payload, wall, counter and device in that order. The payload stays as text and is not
// parsed here.
Result<std::pair<std::string, Hlc>> row_to_journal_entry(const sqlite::Row& row) {
  auto payload = TRY(row.text(0));
  auto wall = TRY(row.integer(1));
  auto counter = TRY(row.uint32(2));
  auto device = TRY(row.text(3));
  return std::pair{std::move(payload), Hlc{wall, counter, std::move(device)}};
}

}  // namespace wenlo
