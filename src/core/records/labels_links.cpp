// Tags of a workspace and their assignment to tasks, and links between
// tasks. A tag is journalled as an entity of its own; a task's tags travel as
// its field "labelIds" and its outgoing links as its field "links".
#include "core/records/labels_links.hpp"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/issue_fields.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/store/store_errors.hpp"
#include "core/records/workspace_checks.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Stores tags, their assignment to tasks and the links between tasks, and journals each change for
// replication. The functions that take a connection run inside a transaction the caller has
// opened; those that take the Store open a connection or transaction and do their work in it. A
// write changes the tables first and adds its journal entry after that, in the same transaction.
// Assignments and links get no entries of their own: a change to one is journalled as a field of
// the task, for a link the task it starts from. Reads go to the tables and journal nothing.
constexpr std::string_view kLabels = "labels";

// One kind of constraint failure, by SQLite's extended result code.
bool is_constraint_failure(const CoreError& e, int extended_code) {
  // The kind is tested first, so db_error() is read only from a database error. The extended code
  // is needed because a UNIQUE and a FOREIGN KEY failure share the same primary code.
  return e.kind() == ErrorKind::Db && e.db_error().code == extended_code;
}

// The row is a whole task plus two columns that load_issue_relations adds. They are read by name,
// so the aliases "kind" and "inbound" in that query must stay as they are here.
Result<RelatedIssue> row_to_related_issue(const sqlite::Row& row) {
  auto issue = TRY(row_to_issue(row));
  auto word = TRY(row.text("kind"));
  auto kind = parse_relation_kind(word);
  // A stored word that parses to no kind fails the row; it does not fall back to the struct's
  // default kind.
  if (!kind) return fail(sqlite::row_error(kind.error()));
  auto inbound = TRY(row.flag("inbound"));
  return RelatedIssue{std::move(issue), *kind, inbound};
}

// The task's tags as the journal carries them.
Status journal_issue_labels(sqlite::Connection& conn, std::string_view issue_id, json::Value label_ids) {
  // The entry is filed under the task's workspace, read here so that callers pass only the task.
  auto workspace_id = TRY(require_issue_workspace(conn, issue_id));
  return journal_field(conn, workspace_id, "issues", issue_id, "labelIds", std::move(label_ids));
}

// Clears the task's tags and inserts the new list, so an empty list leaves the task without tags.
// Between the two steps the task holds only part of its tags, which is why this must run inside a
// transaction.
Status replace_issue_labels(sqlite::Connection& conn, std::string_view issue_id,
                            const std::vector<std::string>& label_ids) {
  TRY(run_sql(conn, "DELETE FROM issue_labels WHERE issue_id = ?1", issue_id));
  // An id that names no task or tag fails on its foreign key.
  for (const std::string& label_id : label_ids)
    TRY(run_sql(conn, "INSERT OR IGNORE INTO issue_labels (issue_id, label_id) VALUES (?1, ?2)", issue_id, label_id));
  return {};
}

// As passed, repeats and order included.
json::Value label_ids_json(const std::vector<std::string>& label_ids) {
  // Created as an array, so that an empty list is journalled as [] and not as null.
  json::Value journalled = json::Value::array();
  for (const std::string& label_id : label_ids) journalled.push_back(label_id);
  return journalled;
}

}  // namespace

// ---- routines inside the caller's transaction ----

Result<std::vector<Label>> query_workspace_labels(sqlite::Connection& conn, std::string_view workspace_id) {
  return query_all(conn, "SELECT * FROM labels WHERE workspace_id = ?1 ORDER BY name, id", row_to_label, workspace_id);
}

Result<std::vector<std::string>> query_issue_label_ids(sqlite::Connection& conn, std::string_view issue_id) {
  // No ORDER BY, so the ids come in no promised order; compare two answers as sets.
  return query_all(conn, "SELECT label_id FROM issue_labels WHERE issue_id = ?1", text_column, issue_id);
}

// The insert itself is the test for a taken name, so no separate read comes before it. The name is
// stored as it comes: create_label trims it and refuses an empty one, and other callers have to
// see to that themselves.
Status insert_label(sqlite::Connection& conn, const Label& label) {
  auto inserted = insert_row(conn, label);
  if (!inserted) {
    // Only a name already taken is the clash; a workspace not stored stays the engine's refusal.
    if (!is_constraint_failure(inserted.error(), SQLITE_CONSTRAINT_UNIQUE)) return inserted;
    return fail(conflict_error("There's already a tag called \"" + label.name + "\"."));
  }
  return journal_insert(conn, label.workspace_id, kLabels, label.id, json::to_value(label));
}

// Adding a tag the task already has changes no row, but an entry is still written.
Status add_issue_label(sqlite::Connection& conn, std::string_view issue_id, std::string_view label_id) {
  // An id that names no task or tag fails on its foreign key.
  TRY(run_sql(conn, "INSERT OR IGNORE INTO issue_labels (issue_id, label_id) VALUES (?1, ?2)", issue_id, label_id));
  // The field carries the complete list, so the tags are read back after the insert: a task with
  // tag a that gains b journals both ids, not b alone.
  json::Value journalled = json::Value::array();
  for (std::string& id : TRY(query_issue_label_ids(conn, issue_id))) journalled.push_back(std::move(id));
  return journal_issue_labels(conn, issue_id, std::move(journalled));
}

// ---- store operations ----

Result<Label> create_label(const Store& store, std::string_view workspace_id, std::string_view name,
                           std::string_view color) {
  // Done before a transaction opens: "  bug " is stored as "bug", and a name of nothing but spaces
  // is refused without touching the database.
  std::string trimmed(trim_white_space(name));
  if (trimmed.empty()) return fail(invalid_error("A tag needs a name."));
  Label label{new_uuid_v4(), std::string(workspace_id), trimmed, std::string(color), std::nullopt};
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Label> {
    TRY(insert_label(conn, label));
    return label;
  });
}

Status delete_label(const Store& store, std::string_view id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    // Read before the DELETE, since the entry needs the workspace and the row that names it is
    // about to go. An id that names no tag ends here.
    auto workspace_id =
        TRY(require_row(query_first(conn, "SELECT workspace_id FROM labels WHERE id = ?1", text_column, id),
                        not_found_error("tag", id)));
    // Its assignments to tasks go with it; the tasks get no entry of their own.
    TRY(run_sql(conn, "DELETE FROM labels WHERE id = ?1", id));
    return record_delete_op(conn, workspace_id, kLabels, id);
  });
}

Result<std::vector<Label>> load_labels(const Store& store, std::string_view workspace_id) {
  return with_connection(store, [&](sqlite::Connection& conn) { return query_workspace_labels(conn, workspace_id); });
}

Result<std::vector<std::string>> load_issue_label_ids(const Store& store, std::string_view issue_id) {
  return with_connection(store, [&](sqlite::Connection& conn) { return query_issue_label_ids(conn, issue_id); });
}

// Does not check that the tags belong to the task's workspace; set_issue_labels does so before it
// calls this.
Status write_issue_labels(sqlite::Connection& conn, std::string_view issue_id,
                          const std::vector<std::string>& label_ids) {
  TRY(replace_issue_labels(conn, issue_id, label_ids));
  return journal_issue_labels(conn, issue_id, label_ids_json(label_ids));
}

Status set_issue_labels(const Store& store, std::string_view issue_id, const std::vector<std::string>& label_ids) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    auto workspace_id = TRY(require_issue_workspace(conn, issue_id));
    // Every tag is checked before write_issue_labels deletes anything, so one tag from elsewhere
    // refuses the whole list while the old tags are still in place.
    for (const std::string& label_id : label_ids)
      TRY(require_in_workspace(conn, WorkspaceRow::Label, label_id, workspace_id));
    return write_issue_labels(conn, issue_id, label_ids);
  });
}

Result<std::map<std::string, std::vector<std::string>>> load_workspace_issue_labels(const Store& store,
                                                                                    std::string_view workspace_id) {
  auto pairs = load_all(store,
                        "SELECT il.issue_id, il.label_id FROM issue_labels il JOIN issues i ON i.id = il.issue_id "
                        "WHERE i.workspace_id = ?1",
                        row_to_string_pair, workspace_id);
  if (!pairs) return fail(pairs.error());
  std::map<std::string, std::vector<std::string>> out;
  // operator[] makes a task's list at its first pair and finds it again later, so the rows need no
  // order: (t1, a), (t2, b), (t1, c) gives t1 the list a, c and t2 the list b.
  for (auto& [issue_id, label_id] : *pairs) out[issue_id].push_back(std::move(label_id));
  return out;
}

Result<IssueLink> relate_issues(const Store& store, std::string_view from_id, std::string_view to_id,
                                RelationKind kind) {
  if (from_id == to_id) return fail(invalid_error("A task cannot be related to itself."));
  IssueLink link{std::string(from_id), std::string(to_id), kind, store.now()};
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<IssueLink> {
    // The workspace of the starting task is the measure: the other task must lie in the same one.
    auto workspace_id = TRY(require_issue_workspace(conn, from_id));
    TRY(require_in_workspace(conn, WorkspaceRow::Issue, to_id, workspace_id));
    // The conflict key holds direction and kind, so a to b and b to a are separate rows, and the
    // same two tasks can have one link of each kind.
    auto inserted = run_sql(conn,
                            "INSERT INTO issue_relations (from_issue_id, to_issue_id, kind, created_at) "
                            "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(from_issue_id, to_issue_id, kind) DO NOTHING",
                            from_id, to_id, json::word_of(kind), link.created_at);
    if (!inserted) {
      // The starting task was found earlier in this transaction, so a foreign key failure is put
      // down to the other end. Other errors are passed on unchanged.
      if (!is_constraint_failure(inserted.error(), SQLITE_CONSTRAINT_FOREIGNKEY)) return fail(inserted.error());
      return fail(not_found_error("task", to_id));
    }
    // Outgoing links are a field of the task they start from, so the entry is for from_id and the
    // other task gets none.
    TRY(record_issue_links_op(conn, from_id));
    return link;
  });
}

Status unrelate_issues(const Store& store, std::string_view from_id, std::string_view to_id, RelationKind kind) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    auto removed =
        TRY(execute(conn, "DELETE FROM issue_relations WHERE from_issue_id = ?1 AND to_issue_id = ?2 AND kind = ?3",
                    from_id, to_id, json::word_of(kind)));
    // Direction and kind must match the stored row: a link made as a to b is not removed by asking
    // for b to a. When nothing was removed, the call ends before an entry is written.
    if (removed == 0) return fail(not_found_error("link", from_id));
    return record_issue_links_op(conn, from_id);
  });
}

Result<std::vector<RelatedIssue>> load_issue_relations(const Store& store, std::string_view issue_id) {
  // The literal 0 or 1 tells which end was asked about: for "a blocks b", asking about b returns a
  // with inbound 1. UNION ALL keeps both rows when two tasks are linked in both directions.
  return load_all(store,
                  "SELECT i.*, r.kind AS kind, 0 AS inbound FROM issue_relations r "
                  "JOIN issues i ON i.id = r.to_issue_id WHERE r.from_issue_id = ?1 "
                  "UNION ALL "
                  "SELECT i.*, r.kind AS kind, 1 AS inbound FROM issue_relations r "
                  "JOIN issues i ON i.id = r.from_issue_id WHERE r.to_issue_id = ?1",
                  row_to_related_issue, issue_id);
}

namespace {

// Reads by position, so the column order here must follow the SELECT in load_relations_among.
Result<IssueLink> row_to_issue_link(const sqlite::Row& row) {
  IssueLink link;
  link.from_issue_id = TRY(row.text(0));
  link.to_issue_id = TRY(row.text(1));
  auto kind = parse_relation_kind(TRY(row.text(2)));
  if (!kind) return fail(sqlite::row_error(kind.error()));
  link.kind = *kind;
  link.created_at = TRY(read_timestamp_column(row, 3));
  return link;
}

}  // namespace

Result<std::vector<IssueLink>> load_relations_among(const Store& store, const std::vector<std::string>& issue_ids) {
  // The ids travel as one JSON array: a statement cannot take thousands of
  // parameters, and one bound text keeps it a single read.
  const std::string ids_text = json::to_text(issue_ids);
  // Both ends must be in the list: asked about a and b, a link from a to c is left out. An empty
  // list gives no links.
  return load_all(store,
                  "WITH asked(id) AS (SELECT DISTINCT value FROM json_each(?1)) "
                  "SELECT r.from_issue_id, r.to_issue_id, r.kind, r.created_at FROM issue_relations r "
                  "WHERE r.from_issue_id IN asked AND r.to_issue_id IN asked "
                  "ORDER BY r.created_at, r.from_issue_id, r.to_issue_id, r.kind",
                  row_to_issue_link, ids_text);
}

}  // namespace wenlo
