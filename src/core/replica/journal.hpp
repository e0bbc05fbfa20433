// The journal of local changes (`sync_ops`): one entry per insert, update or
// delete of a replicated row, with the changed fields as FieldOps, written in
// the same transaction as the change. These run on the locked connection
// inside the caller's transaction; the store's push queue reads and marks them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/json/value.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/sync.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

// The FieldOps of the keys of `after` that are new or differ from `before`,
// in `after`'s order; "updatedAt" is never one. Empty unless both are objects.
std::vector<FieldOp> diff_fields(const json::Value& before, const json::Value& after, const Hlc& at);
// Whether `key` with `value` of the object after is journalled against `before`.
bool field_changed(const json::Value& before, std::string_view key, const json::Value& value);

// A clock's JSON text, written again only when the clock differs from the
// last one asked for: the fields of an entry mostly share one.
class ClockText {
 public:
  std::string_view of(const Hlc& at);

 private:
  Hlc at_;
  std::string text_;
};

// The fields as an entry's payload: exactly their JSON text.
std::string field_ops_text(const std::vector<FieldOp>& fields);

// Writes one entry with the clock given; an update with no fields writes nothing.
Status record_sync_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                      std::string_view entity_id, OpKind op, std::vector<FieldOp> fields, const Hlc& at);
// The same with the fields already written as the entry's JSON text. `row`
// places the entry in the journal's rows, for a writer that draws clocks
// ahead of writing their entries and keeps the rows in clock order itself.
Status record_sync_entry(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                         std::string_view entity_id, OpKind op, std::string_view payload, const Hlc& at,
                         std::optional<std::int64_t> row = std::nullopt);

// A local change's entry. The users it names that the workspace's journal
// lacks go first, each as an entry of its own. Every entry's clock is drawn
// as it is written, so this device's clocks rise with the journal's rows
// however many entries one transaction writes; the fields carry it.
Status journal_local_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                        std::string_view entity_id, OpKind op, std::vector<FieldOp> fields);

// The user's row, unless the workspace's journal already holds it: when the
// workspace is linked, and when a change first names the user.
Status journal_user_once(sqlite::Connection& conn, std::string_view workspace_id, std::string_view user_id);

// Inserts journal every key of the row's JSON form but "updatedAt", nulls included.
Status record_insert_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const TimeEntry& row);
Status record_insert_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const Cycle& row);
Status record_insert_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const Milestone& row);
// An attachment: the JSON object the caller builds (its fields and its data).
Status record_attachment_insert_op(sqlite::Connection& conn, std::string_view workspace_id,
                                   std::string_view entity_id, const json::Value& row);

// Updates journal the keys that changed; nothing when none did.
Status record_update_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const TimeEntry& before, const TimeEntry& after);
Status record_update_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity_id,
                        const Cycle& before, const Cycle& after);

// A column's delete carries the column its tasks went to ("heirId"). Runs
// before the row is deleted, so that the rows going with it are known.
Status record_delete_op(sqlite::Connection& conn, std::string_view workspace_id, std::string_view entity,
                        std::string_view entity_id, std::optional<std::string_view> heir = std::nullopt);

// Marks a deleted row for good, so that changes arriving later never bring it
// back; a column's remembers where its tasks went.
Status record_tombstone(sqlite::Connection& conn, std::string_view entity, std::string_view entity_id,
                        const Hlc& at, std::optional<std::string_view> heir = std::nullopt);

// Tombstones for the rows the schema deletes with this one (a team's columns
// and tasks, a task's comments, ...), so that changes naming them that arrive
// later are dropped rather than kept waiting for good. Runs before the delete.
Status tombstone_cascade(sqlite::Connection& conn, std::string_view entity, std::string_view entity_id,
                         const Hlc& at);

// A task's outgoing links as [{"to", "kind"}], by the other task's id, then kind.
Result<json::Value> issue_links_json(sqlite::Connection& conn, std::string_view issue_id);
Result<json::Value> row_to_link_json(const sqlite::Row& row);
// Journals the whole outgoing link set of a task as its "links" field.
Status record_issue_links_op(sqlite::Connection& conn, std::string_view issue_id);

// One entry of a row read back for the merge: its payload text and its clock.
Result<std::pair<std::string, Hlc>> row_to_journal_entry(const sqlite::Row& row);

}  // namespace wenlo
