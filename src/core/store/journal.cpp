/*
 * Records row changes as entries in sync_ops and hands them out for pushing. Inserts and updates
 * go as JSON through the row journal, while deletes and ready-made batches go straight to
 * record_sync_op, which writes the entry. An entry starts with a null pushed_at, is listed by
 * pending_sync_ops while that lasts, and leaves the list through mark_sync_ops_pushed. Functions
 * given a connection begin no transaction, so the caller's must cover both the change and its
 * entry; the two writers given a Store lock it and begin their own.
 */
#include "core/store/journal.hpp"

#include <nlohmann/json.hpp>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/hlc.hpp"
#include "core/store/row_journal.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/transaction.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kNeverJournalled = "updatedAt";

}  // namespace

// A key missing from `before` counts as changed, even when its new value is null.
bool field_changed(const json::Value& before, std::string_view key, const json::Value& value) {
  if (key == kNeverJournalled) return false;
  auto it = before.find(key);
  return it == before.end() || *it != value;
}

// Walks the keys of `after` only, so a field that is merely dropped yields nothing; to be
// journalled as cleared it must be present as null. From {title: "A", priority: 1} to {title: "B",
// priority: 1}, the result is one op, for title. All ops share the clock `at`.
std::vector<FieldOp> diff_fields(const json::Value& before, const json::Value& after, const Hlc& at) {
  std::vector<FieldOp> out;
  if (!before.is_object() || !after.is_object()) return out;
  for (const auto& [key, value] : after.items()) {
    if (field_changed(before, key, value)) out.push_back(FieldOp{key, value, at});
  }
  return out;
}

Status record_sync_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, OpKind op, std::vector<FieldOp> fields, const Hlc& at) {
  // Only updates are dropped when empty; a delete has no fields by nature and must still be
  // written.
  if (op == OpKind::Update && fields.empty()) return {};
  std::string payload = json::to_text(fields);
  auto st = conn.prepare_cached(
      "INSERT INTO sync_ops (id, workspace_id, entity, entity_id, op, payload, hlc_wall, hlc_counter, device_id, "
      "pushed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULL)");
  if (!st) return fail(st.error());
  // The values must follow the order of ?1 to ?9. The id is fresh on each call, so recording the
  // same change twice leaves two entries.
  if (auto s = st->bind_all(new_uuid_v4(), workspace_id, entity, entity_id, json::word_of(op), payload, at.wall,
                            at.counter, at.device);
      !s)
    return s;
  return st->run();
}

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

// Both rows are given whole, as they stood before and after the write, so `before` has to be read
// ahead of it.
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
  // next_hlc reads the table this entry goes into, so several deletes in one transaction get
  // rising clocks.
  auto at = next_hlc(conn);
  if (!at) return fail(at.error());
  return record_sync_op(conn, workspace_id, entity, entity_id, OpKind::Delete, {}, *at);
}

// Column positions follow the SELECT in issue_links_json: target first, then kind.
Result<json::Value> row_to_link_json(const sqlite::Row& row) {
  auto to = row.text(0);
  if (!to) return fail(to.error());
  auto kind = row.text(1);
  if (!kind) return fail(kind.error());
  json::Value link = json::Value::object();
  link["to"] = std::move(*to);
  link["kind"] = std::move(*kind);
  return link;
}

// Covers only links that start from this task; one pointing at it belongs to the other task's
// list. The fixed order makes equal sets of links give equal arrays, and a task without links
// gives an empty array rather than null.
Result<json::Value> issue_links_json(sqlite::Connection& conn, std::string_view issue_id) {
  auto st = conn.prepare_cached(
      "SELECT to_issue_id, kind FROM issue_relations WHERE from_issue_id = ?1 ORDER BY to_issue_id, kind");
  if (!st) return fail(st.error());
  if (auto s = st->bind(1, issue_id); !s) return fail(s.error());
  auto links = st->all(row_to_link_json);
  if (!links) return fail(links.error());
  json::Value array = json::Value::array();
  for (auto& link : *links) array.push_back(std::move(link));
  return array;
}

// Call after the links have been changed: the list is read back from the table and journalled
// whole as one field, not as a difference.
Status record_issue_links_op(sqlite::Connection& conn, std::string_view issue_id) {
  std::string workspace_id;
  {
    // The inner block ends this statement's use before the link query and the journal write run on
    // the same connection.
    auto st = conn.prepare_cached("SELECT workspace_id FROM issues WHERE id = ?1");
    if (!st) return fail(st.error());
    if (auto s = st->bind(1, issue_id); !s) return s;
    auto found = st->first([](const sqlite::Row& r) { return r.text(0); });
    if (!found) return fail(found.error());
    // A task that does not exist is the engine's no-row failure, not NotFound.
    if (!*found) return fail(sqlite::no_rows_error());
    workspace_id = std::move(**found);
  }
  auto links = issue_links_json(conn, issue_id);
  if (!links) return fail(links.error());
  return journal_field(conn, workspace_id, "issues", issue_id, "links", std::move(*links));
}

// Entries keep the clocks they arrive with instead of taking new ones. The commit is reached only
// when all were written, so one failure keeps none of the batch.
Status record_sync_ops(const Store& store, const std::vector<SyncOp>& ops) {
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  auto tx = Transaction::begin(lock->conn());
  if (!tx) return fail(tx.error());
  for (const SyncOp& op : ops) {
    if (auto s = record_sync_op(lock->conn(), op.workspace_id, op.entity, op.entity_id, op.op, op.fields, op.at); !s)
      return s;
  }
  return tx->commit();
}

Result<std::vector<SyncOp>> pending_sync_ops(const Store& store, std::string_view workspace_id, std::int64_t limit) {
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  auto st = lock->conn().prepare_cached(
      "SELECT id, workspace_id, entity, entity_id, op, payload, hlc_wall, hlc_counter, device_id FROM sync_ops "
      "WHERE pushed_at IS NULL AND workspace_id = ?2 ORDER BY hlc_wall, hlc_counter, device_id LIMIT ?1");
  if (!st) return fail(st.error());
  // The limit is ?1 and the workspace ?2, the reverse of their order in the statement's text.
  // Oldest clocks come first, so a limited read takes the earliest changes.
  if (auto s = st->bind_all(limit, workspace_id); !s) return fail(s.error());
  return st->all(row_to_sync_op);
}

Status mark_sync_ops_pushed(const Store& store, const std::vector<std::string>& ids) {
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  auto tx = Transaction::begin(lock->conn());
  if (!tx) return fail(tx.error());
  // Taken once, so the whole batch carries the same push time.
  Timestamp now = Timestamp::from_unix_millis(system_now_ms());
  for (const std::string& id : ids) {
    // An id that matches no entry changes nothing, and one already pushed has its time
    // overwritten.
    auto st = lock->conn().prepare_cached("UPDATE sync_ops SET pushed_at = ?2 WHERE id = ?1");
    if (!st) return fail(st.error());
    if (auto s = st->bind_all(id, now); !s) return s;
    if (auto s = st->run(); !s) return s;
  }
  return tx->commit();
}

// Expects payload, wall, counter and device in that column order, and returns the payload as
// unparsed text.
Result<std::pair<std::string, Hlc>> row_to_journal_entry(const sqlite::Row& row) {
  auto payload = row.text(0);
  if (!payload) return fail(payload.error());
  auto wall = row.integer(1);
  if (!wall) return fail(wall.error());
  auto counter = row.uint32(2);
  if (!counter) return fail(counter.error());
  auto device = row.text(3);
  if (!device) return fail(device.error());
  return std::pair{std::move(*payload), Hlc{*wall, *counter, std::move(*device)}};
}

}  // namespace wenlo
