// Templates: saved shapes of a task, journalled under "templates", and
// filing a task from one.
#include "core/records/templates.hpp"

#include <sqlite3.h>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/plan_rules.hpp"
#include "core/model/planning.hpp"
#include "core/model/planning_fields.hpp"
#include "core/position/order_key.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/journalled_delete.hpp"
#include "core/records/labels_links.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/records/workspace_checks.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Creating a template writes the row and its journal entry in one transaction, so neither is kept
// without the other. Filing first reads the template and copies its payload into a NewIssue, then
// hands create_issue_with a step that attaches the labels and runs the caller's extra work. The
// helpers in the unnamed namespace take an open connection and leave the transaction to their
// caller.
constexpr std::string_view kTemplateEntity = "templates";

// The workspace id is read from the row itself, so the lookup can only answer while the template
// is still stored.
constexpr JournalledDelete kTemplateDelete{kTemplateEntity, "template", "SELECT workspace_id FROM templates WHERE id = ?1",
                                           "DELETE FROM templates WHERE id = ?1"};

// Any constraint of the insert (the name taken, also a workspace or team
// that is not stored) reads as the name clash.
CoreError template_name_conflict(CoreError error, std::string_view name) {
  // SQLite's extended codes keep the primary code in the low byte, so the mask lets a unique and a
  // foreign-key failure both match: 2067 & 0xff is 19, SQLITE_CONSTRAINT. Errors of another kind
  // or code pass through unchanged.
  if (error.kind() != ErrorKind::Db || (error.db_error().code & 0xff) != SQLITE_CONSTRAINT) return error;
  std::string message = "There's already a template called \"";
  message += name;
  message += "\".";
  return conflict_error(message);
}

Status insert_template(sqlite::Connection& conn, const Template& t) {
  auto inserted = insert_row(conn, t);
  if (!inserted) return fail(template_name_conflict(std::move(inserted.error()), t.name));
  return {};
}

Result<Template> query_template_by_id(sqlite::Connection& conn, std::string_view id) {
  return require_row(query_first(conn, "SELECT * FROM templates WHERE id = ?1", row_to_template, id),
                     not_found_error("template", id));
}

// The ids among `label_ids` that still name a tag of the workspace, in their order.
Result<std::vector<std::string>> existing_labels(sqlite::Connection& conn, std::string_view workspace_id,
                                                 const std::vector<std::string>& label_ids) {
  std::vector<std::string> kept;
  for (const auto& id : label_ids) {
    // One query per id keeps the template's order, which a single IN query would not promise. An
    // id listed twice comes back twice, and an empty list runs no query.
    auto found = TRY(query_first(conn, "SELECT id FROM labels WHERE id = ?1 AND workspace_id = ?2", text_column, id,
                                 workspace_id));
    if (found) kept.push_back(id);
  }
  return kept;
}

}  // namespace

Result<Issue> file_from_template(const Store& store, std::string_view template_id, std::string_view team_id,
                                 std::string_view creator_id, const NewIssueStep& also) {
  // The template is copied out before the task's transaction begins; the later steps work from
  // this copy and do not read the row again.
  Template t =
      TRY(with_connection(store, [&](sqlite::Connection& conn) { return query_template_by_id(conn, template_id); }));
  NewIssue n;
  n.workspace_id = t.workspace_id;
  n.team_id = team_id;
  n.title = t.payload.title;
  n.description = t.payload.description;
  n.priority = t.payload.priority;
  n.estimate = t.payload.estimate;
  n.creator_id = creator_id;
  // Everything that can refuse the filing is decided before the task is written.
  if (t.payload.due_in_days) n.due_date = TRY(due_after_days(store.now(), *t.payload.due_in_days));
  // The team is matched against the template's workspace only. The template's own team_id is not
  // consulted, so another team of that workspace passes too.
  TRY(with_connection(store, [&](sqlite::Connection& conn) {
    return require_in_workspace(conn, WorkspaceRow::Team, team_id, t.workspace_id);
  }));
  // The labels need the new issue's id, so they are written in this step and not with the other
  // fields. The lambda holds `t` and `also` by reference, so it must not outlive this call.
  return create_issue_with(store, n, [&](sqlite::Connection& conn, const Issue& issue) -> Status {
    // A tag deleted since the template was saved is simply left off.
    auto kept = TRY(existing_labels(conn, t.workspace_id, t.payload.label_ids));
    if (!kept.empty()) TRY(write_issue_labels(conn, issue.id, kept));
    // create_issue_from_template passes nullptr, which tests false here and ends the step after
    // the labels.
    if (also) return also(conn, issue);
    return {};
  });
}

Result<Template> create_template(const Store& store, std::string_view workspace_id,
                                 std::optional<std::string_view> team_id, std::string_view name,
                                 const IssueTemplate& payload) {
  // Only the name is stored trimmed: " Bug " becomes "Bug". The payload's title is merely tested
  // for being blank and is saved as given.
  std::string trimmed(trim_white_space(name));
  if (trimmed.empty()) return fail(invalid_error("A template needs a name."));
  if (trim_white_space(payload.title).empty()) return fail(invalid_error("A template needs a title to fill in."));
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Template> {
    if (team_id) TRY(require_in_workspace(conn, WorkspaceRow::Team, *team_id, workspace_id));
    // MAX over no rows still returns one row, holding NULL. The result is therefore optional
    // twice: the outer level tells whether a row came, the inner whether it held a position.
    auto last = TRY(query_first(conn, "SELECT MAX(position) FROM templates WHERE workspace_id = ?1",
                                optional_text_column, workspace_id));
    Template t;
    t.id = new_uuid_v4();
    t.workspace_id = workspace_id;
    if (team_id) t.team_id = std::string(*team_id);
    t.name = trimmed;
    t.payload = payload;
    // value_or folds both levels into one, so a workspace's first template has no lower bound. The
    // open upper bound puts a new template after the workspace's last one, whatever its team.
    t.position = TRY(order_key_between(last.value_or(std::nullopt), std::nullopt));
    t.created_at = store.now();
    t.updated_at = t.created_at;
    const std::string payload_text = json::to_text(payload);
    // The insert comes before the journal entry, so a taken name returns here with nothing
    // journalled.
    TRY(insert_template(conn, t));
    // The payload travels as the column's text.
    json::Value journalled = json::to_value(t);
    journalled["payload"] = payload_text;
    TRY(journal_insert(conn, t.workspace_id, kTemplateEntity, t.id, journalled));
    return t;
  });
}

Status delete_template(const Store& store, std::string_view id) {
  return in_transaction(store, [&](sqlite::Connection& conn) { return delete_journalled(conn, kTemplateDelete, id); });
}

Result<std::vector<Template>> load_templates(const Store& store, std::string_view workspace_id) {
  // The id settles equal positions, so the order does not change from one load to the next.
  return load_all(store, "SELECT * FROM templates WHERE workspace_id = ?1 ORDER BY position, id", row_to_template,
                  workspace_id);
}

Result<Issue> create_issue_from_template(const Store& store, std::string_view template_id, std::string_view team_id,
                                         std::string_view creator_id) {
  return file_from_template(store, template_id, team_id, creator_id, nullptr);
}

}  // namespace wenlo
