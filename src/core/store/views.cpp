// Saved views of a workspace. A view's journalled form is its JSON form
// (the ViewSpec's keys flattened among its own) with the ViewSpec's text once
// more under "spec", so a replica can store the column as it came.
#include "core/store/views.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/positions.hpp"
#include "core/store/query.hpp"
#include "core/store/workspace_checks.hpp"
#include "core/store/required_name.hpp"
#include "core/store/row_mappers.hpp"
#include "core/sync/journal.hpp"
#include "core/sync/row_journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kViews = "views";
constexpr std::string_view kViewNeedsName = "A view needs a name.";

// A missing row is an empty optional here, not an error, so each caller chooses its own:
// query_view_by_id answers with the engine's no-row failure, update_view with not found.
Result<std::optional<View>> find_view(sqlite::Connection& conn, std::string_view id) {
  return query_first(conn, "SELECT * FROM views WHERE id = ?1", row_to_view, id);
}

json::Value journal_form(const View& view) {
  json::Value form = json::to_value(view);
  // The value is a JSON string holding the spec's text, not a nested object. It is set after the
  // flattened form is built, so it wins if that form already has a "spec" key.
  form["spec"] = json::to_text(view.spec);
  return form;
}

}  // namespace

Result<View> query_view_by_id(sqlite::Connection& conn, std::string_view id) {
  return require_row(find_view(conn, id), sqlite::no_rows_error());
}

Result<View> Store::create_view(std::string_view workspace_id, std::string_view owner_id, std::string_view name,
                                const ViewSpec& spec, std::optional<std::string_view> team_id, bool shared) const {
  // Checked before the transaction opens, so a blank name is refused without taking the write
  // lock.
  std::string trimmed = TRY(required_name(name, kViewNeedsName));
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<View> {
    // A view may only be tied to a team of its own workspace, and checking inside the transaction
    // keeps that true until the row is in.
    if (team_id) TRY(require_in_workspace(conn, WorkspaceRow::Team, *team_id, workspace_id));
    // After the workspace's last view, whatever its team.
    std::string position = TRY(position_after_last(
        conn, "SELECT position FROM views WHERE workspace_id = ?1 ORDER BY position DESC LIMIT 1", workspace_id));
    Timestamp now = Store::now();
    // The values follow the order of View's members. The first empty one is team_id, filled in
    // below when a team is given; the second is description, which a new view does not have.
    View view{new_uuid_v4(),
              std::string(workspace_id),
              std::nullopt,
              std::string(owner_id),
              trimmed,
              std::nullopt,
              spec,
              shared,
              position,
              now,
              now};
    if (team_id) view.team_id = std::string(*team_id);
    // A team that is not stored fails on its foreign key.
    TRY(run_sql(conn,
                "INSERT INTO views (id, workspace_id, team_id, owner_id, name, description, spec, shared, position, "
                "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                view.id, view.workspace_id, view.team_id, view.owner_id, view.name, view.description,
                json::to_text(view.spec), view.shared, view.position, view.created_at, view.updated_at));
    // Written in the same transaction as the row, so a view is never stored without its journal
    // entry, nor the other way round.
    TRY(journal_insert(conn, view.workspace_id, kViews, view.id, journal_form(view)));
    return view;
  });
}

Result<View> Store::update_view(std::string_view id, std::optional<std::string_view> name,
                                const std::optional<ViewSpec>& spec) const {
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<View> {
    // Must be read before either UPDATE, as it is the old side of the comparison in the journal.
    View before = TRY(require_row(find_view(conn, id), not_found_error("view", id)));
    // A blank name is refused only once the view is known to exist.
    if (name) {
      std::string trimmed = TRY(required_name(*name, kViewNeedsName));
      TRY(run_sql(conn, "UPDATE views SET name = ?2, updated_at = ?3 WHERE id = ?1", id, trimmed, now()));
    }
    // Name and spec are written by separate statements, so an argument that is not given leaves
    // its column as it was. With neither given, no UPDATE runs and before and after are equal.
    if (spec)
      TRY(run_sql(conn, "UPDATE views SET spec = ?2, updated_at = ?3 WHERE id = ?1", id, json::to_text(*spec),
                  now()));
    // Read back from the table instead of patched in memory, so the journal and the caller both
    // get what is really stored, updated_at included.
    View after = TRY(require_row(find_view(conn, id), not_found_error("view", id)));
    TRY(journal_update(conn, after.workspace_id, kViews, id, journal_form(before), journal_form(after)));
    return after;
  });
}

Status Store::delete_view(std::string_view id) const {
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Status {
    // The journal entry needs the workspace, which can only be read while the row exists. A
    // missing view stops here, before a tombstone or an entry is written.
    std::string workspace_id =
        TRY(require_row(query_first(conn, "SELECT workspace_id FROM views WHERE id = ?1", text_column, id),
                        not_found_error("view", id)));
    TRY(record_delete_op(conn, workspace_id, kViews, id));
    return run_sql(conn, "DELETE FROM views WHERE id = ?1", id);
  });
}

Result<std::vector<View>> Store::load_views(std::string_view workspace_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // Takes all views of the workspace, whatever their team, owner or shared flag. The id decides
    // between equal positions.
    return query_all(conn, "SELECT * FROM views WHERE workspace_id = ?1 ORDER BY position, id", row_to_view,
                     workspace_id);
  });
}

}  // namespace wenlo
