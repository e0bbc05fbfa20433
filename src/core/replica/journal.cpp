/*
 * Turns row changes into sync_ops entries and keeps the tombstones of deleted rows.
 * journal_local_op first journals the users a change names, then draws a clock, stamps the fields
 * with it and hands over to record_sync_op. Deletes take their own path through record_delete_op,
 * which writes one entry and then the tombstones. Clocks are drawn from what the journal already
 * holds, so an entry must be written before the next clock is drawn.
 */
#include "core/replica/journal.hpp"

#include <nlohmann/json.hpp>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/text_writer.hpp"
#include "core/json/value_tree.hpp"
#include "core/sqlite/query.hpp"
#include "core/replica/entity_specs.hpp"
#include "core/replica/column_heirs.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/merge.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kNeverJournalled = "updatedAt";

}  // namespace

// A key missing from `before` counts as changed even when its new value is null, while null
// against null does not.
bool field_changed(const json::Value& before, std::string_view key, const json::Value& value) {
  if (key == kNeverJournalled) return false;
  auto it = before.find(key);
  return it == before.end() || *it != value;
}

std::vector<FieldOp> diff_fields(const json::Value& before, const json::Value& after, const Hlc& at) {
  std::vector<FieldOp> out;
  if (!before.is_object() || !after.is_object()) return out;
  // Only the keys of `after` are walked, so a key it lacks gives no FieldOp: an emptied field has
  // to be present as null to be journalled.
  for (const auto& [key, value] : after.items()) {
    if (field_changed(before, key, value)) out.push_back(FieldOp{key, value, at});
  }
  return out;
}

// The view points into this object and holds until a call with another clock rewrites the text.
// The empty check covers the first call, where `at` could equal the default clock with nothing
// written yet.
std::string_view ClockText::of(const Hlc& at) {
  if (text_.empty() || at != at_) {
    at_ = at;
    text_.clear();
    json::append_text(text_, at);
  }
  return text_;
}

std::string field_ops_text(const std::vector<FieldOp>& fields) {
  std::string out(1, '[');
  ClockText clock;
  for (const FieldOp& f : fields) {
    if (out.size() > 1) out += ',';
    out += "{\"field\":";
    json::TextWriter::append_string(out, f.field);
    out += ",\"value\":";
    json::TextWriter(out).value(*f.value);
    out += ",\"at\":";
    out += clock.of(f.at);
    out += '}';
  }
  out += ']';
  return out;
}

namespace {

// Finds which JSON keys of the entity refer to users and journals the users the fields name there.
// Null references are passed over, as is an entity without a spec.
Status journal_referred_users(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                              const std::vector<FieldOp>& fields) {
  const EntitySpec* spec = find_entity_spec(entity);
  if (!spec) return {};
  for (const EntityRef& ref : spec->references) {
    if (ref.table != "users") continue;
    for (const FieldOp& f : fields)
      if (f.field == ref.key && f.value->is_string())
        TRY(journal_user_once(conn, workspace_id, f.value->get_ref<const std::string&>()));
  }
  return {};
}

// A value taken from elsewhere may carry a clock further ahead than this
// device lets its own go. An edit of that field here comes after it all the
// same: the field carries the clock just past it (the entry keeps this
// device's), kept here too so no older value from elsewhere replaces it.
Status outrank_held_fields(sqlite::Connection& conn, std::string_view entity, std::string_view entity_id,
                           std::vector<FieldOp>& fields, const Hlc& at) {
  // The wall alone narrows the rows read; the comparison in the loop then settles equal walls by
  // counter and device.
  auto ahead = TRY(query_all(conn,
                             "SELECT field, hlc_wall, hlc_counter, device_id FROM sync_field_clocks "
                             "WHERE entity = ?1 AND entity_id = ?2 AND hlc_wall >= ?3",
                             row_to_field_clock, entity, entity_id, at.wall));
  for (const auto& [field, held] : ahead) {
    if (held < at) continue;
    auto f = std::ranges::find(fields, field, &FieldOp::field);
    if (f == fields.end()) continue;
    // Passing the held wall as the current time forces the counter step: a field held at 500/3
    // gets 500/4 with this device, though the entry itself may be at 200/0.
    f->at = advance_hlc(held, held.wall, at.device);
    TRY(keep_field_clock(conn, entity, entity_id, field, f->at));
  }
  return {};
}

}  // namespace

// The user's row as its first journal entry in the workspace, so that a
// member's work that names them can land on other devices.
Status journal_user_once(sqlite::Connection& conn, std::string_view workspace_id, std::string_view user_id) {
  auto journalled = TRY(query_first(conn,
                                    "SELECT 1 FROM sync_ops WHERE entity = 'users' AND entity_id = ?1 "
                                    "AND workspace_id = ?2 LIMIT 1",
                                    integer_column, user_id, workspace_id));
  if (journalled) return {};
  auto fields = TRY(query_first(
      conn, "SELECT email, display_name, avatar_url FROM users WHERE id = ?1",
      [&](const sqlite::Row& r) -> Result<std::vector<FieldOp>> {
        json::Value avatar = nullptr;
        if (auto url = TRY(r.optional_text(2))) avatar = *url;
        return std::vector<FieldOp>{FieldOp{"id", std::string(user_id), {}}, FieldOp{"email", TRY(r.text(0)), {}},
                                    FieldOp{"displayName", TRY(r.text(1)), {}}, FieldOp{"avatarUrl", avatar, {}}};
      },
      user_id));
  // An unknown user is no error: nothing is journalled and the caller's change goes on.
  if (!fields) return {};
  return journal_local_op(conn, workspace_id, "users", user_id, OpKind::Insert, std::move(*fields));
}

Status journal_local_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                        std::string_view entity_id, OpKind op, std::vector<FieldOp> fields) {
  // Checked before anything else, so an update without changes journals no users and draws no
  // clock.
  if (op == OpKind::Update && fields.empty()) return {};
  TRY(journal_referred_users(conn, workspace_id, entity, fields));
  // Has to come after the users' entries are written, because next_hlc sees only what is already
  // in the journal. Drawn earlier, with the newest entry at 100/4 and the time still 100, this
  // entry and the first user's would both take 100/5.
  auto at = TRY(next_hlc(conn));
  for (FieldOp& f : fields) f.at = at;
  // Runs after the common stamp, which would otherwise overwrite the higher clocks set here.
  TRY(outrank_held_fields(conn, entity, entity_id, fields, at));
  return record_sync_op(conn, workspace_id, entity, entity_id, op, std::move(fields), at);
}

Status record_sync_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, OpKind op, std::vector<FieldOp> fields, const Hlc& at) {
  // An insert or delete without fields still gets its entry, with an empty array as payload.
  if (op == OpKind::Update && fields.empty()) return {};
  return record_sync_entry(conn, workspace_id, entity, entity_id, op, field_ops_text(fields), at);
}

// Each entry gets an id of its own and starts with pushed_at NULL, which is how unpushed_ops finds
// it. The clock is stored as given, so keeping clocks rising is up to the caller.
Status record_sync_entry(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                         std::string_view entity_id, OpKind op, std::string_view payload, const Hlc& at,
                         std::optional<std::int64_t> row) {
  // Without a row given, SQLite's own next one.
  return run_sql(conn,
                 "INSERT INTO sync_ops (rowid, id, workspace_id, entity, entity_id, op, payload, hlc_wall, hlc_counter, "
                 "device_id, pushed_at) VALUES (?10, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULL)",
                 new_uuid_v4(), workspace_id, entity, entity_id, json::word_of(op), payload, at.wall, at.counter,
                 at.device, row);
}

// The row's type picks the entity name, which has to be the table's name for find_entity_spec to
// match it.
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

// One entry stands for the whole delete: the rows that go with it get tombstones but no entries,
// all at the same clock.
Status record_delete_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                        std::string_view entity_id, std::optional<std::string_view> heir) {
  // Drawn just before the entry is written, like every local clock.
  auto at = TRY(next_hlc(conn));
  std::vector<FieldOp> fields;
  if (heir) fields.push_back(FieldOp{std::string(kHeirField), std::string(*heir), at});
  TRY(record_sync_op(conn, workspace_id, entity, entity_id, OpKind::Delete, std::move(fields), at));
  TRY(tombstone_cascade(conn, entity, entity_id, at));
  return record_tombstone(conn, entity, entity_id, at, heir);
}

namespace {

// Looks through all three column groups, as a reference may sit in any of them. An empty result
// means the spec has no such key, and tombstone_cascade then skips the reference.
std::string_view column_of_key(const EntitySpec& spec, std::string_view key) {
  for (auto group : {spec.required, spec.insert_only, spec.mutable_columns})
    for (const ColumnSpec& c : group)
      if (c.key == key) return c.column;
  return {};
}

}  // namespace

// Goes depth first, calling itself for a child before marking it. A child reached by two paths is
// marked twice at the same clock, and the second write changes nothing.
Status tombstone_cascade(sqlite::Connection& conn, std::string_view entity, std::string_view entity_id,
                         const Hlc& at) {
  for (const EntitySpec& spec : ENTITY_SPECS)
    for (const EntityRef& ref : spec.references) {
      // References that are emptied or that block the delete leave their rows standing, so those
      // get no tombstone.
      if (ref.table != entity || !ref.cascades) continue;
      const std::string_view column = column_of_key(spec, ref.key);
      if (column.empty()) continue;
      // Table and column names come from the replication table only.
      auto children = TRY(query_all(conn,
                                    "SELECT id FROM " + std::string(spec.table) + " WHERE " + std::string(column) +
                                        " = ?1",
                                    text_column, entity_id));
      for (const std::string& child : children) {
        TRY(tombstone_cascade(conn, spec.table, child, at));
        TRY(record_tombstone(conn, spec.table, child, at));
      }
    }
  return {};
}

Status record_tombstone(sqlite::Connection& conn, std::string_view entity, std::string_view entity_id,
                        const Hlc& at, std::optional<std::string_view> heir) {
  // What the row's fields won from elsewhere no longer matters once it is gone.
  TRY(run_sql(conn, "DELETE FROM sync_field_clocks WHERE entity = ?1 AND entity_id = ?2", entity, entity_id));
  // The row values compare by wall, then counter, then device. With 200/0 stored, a delete at
  // 100/5 replaces clock and heir together, even when it names no heir, while one at 300/0 changes
  // nothing.
  return run_sql(conn,
                 // Of two deletes of one row the older stands, with the heir it named,
                 // whichever arrived first.
                 "INSERT INTO sync_tombstones (entity, entity_id, hlc_wall, hlc_counter, device_id, heir_id) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (entity, entity_id) DO UPDATE SET "
                 "hlc_wall = excluded.hlc_wall, hlc_counter = excluded.hlc_counter, device_id = excluded.device_id, "
                 "heir_id = excluded.heir_id WHERE (excluded.hlc_wall, excluded.hlc_counter, excluded.device_id) < "
                 "(hlc_wall, hlc_counter, device_id)",
                 entity, entity_id, at.wall, at.counter, at.device, heir);
}

Result<json::Value> row_to_link_json(const sqlite::Row& row) {
  json::Value link = json::Value::object();
  link["to"] = TRY(row.text(0));
  link["kind"] = TRY(row.text(1));
  return link;
}

// The fixed order gives the same link set the same JSON whatever order the links were made in; a
// task without links gives an empty array.
Result<json::Value> issue_links_json(sqlite::Connection& conn, std::string_view issue_id) {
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
  // Reads the table as it stands, so the link change must be made first. After the last link is
  // removed this is an empty array.
  auto links = TRY(issue_links_json(conn, issue_id));
  return journal_field(conn, workspace_id, "issues", issue_id, "links", std::move(links));
}

// The query has to select payload, wall, counter and device in this order, since they are read by
// position.
Result<std::pair<std::string, Hlc>> row_to_journal_entry(const sqlite::Row& row) {
  auto payload = TRY(row.text(0));
  auto wall = TRY(row.integer(1));
  auto counter = TRY(row.uint32(2));
  auto device = TRY(row.text(3));
  return std::pair{std::move(payload), Hlc{wall, counter, std::move(device)}};
}

}  // namespace wenlo
