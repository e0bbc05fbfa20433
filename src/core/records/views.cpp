// Saved views of a workspace. A view's journalled form is its JSON form
// (the ViewSpec's keys flattened among its own) with the ViewSpec's text once
// more under "spec", so a replica can store the column as it came.
#include "core/records/views.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/positions.hpp"
#include "core/model/view_fields.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/records/workspace_checks.hpp"
#include "core/records/required_name.hpp"
#include "core/store/row_mappers.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

// Each write to a view shares one transaction with its journal call. Creating and updating both
// pass the view through journal_form, so their entries have the same shape. An update reads the
// view before and after its statements and gives the journal both forms. find_view returns an
// empty optional for an id not stored, which leaves the choice of error to its callers.
constexpr std::string_view kViews = "views";
constexpr std::string_view kViewNeedsName = "A view needs a name.";

Result<std::optional<View>> find_view(sqlite::Connection& conn, std::string_view id) {
  return query_first(conn, "SELECT * FROM views WHERE id = ?1", row_to_view, id);
}

json::Value journal_form(const View& view) {
  json::Value form = json::to_value(view);
  // Text, not a nested object, made by the same json::to_text call that update_view uses to fill
  // the column.
  form["spec"] = json::to_text(view.spec);
  return form;
}

}  // namespace

Result<View> query_view_by_id(sqlite::Connection& conn, std::string_view id) {
  // A missing view gives the plain no-rows error here, while update_view and delete_view answer
  // with a not-found error naming the id. Callers that look at the error must expect the
  // difference.
  return require_row(find_view(conn, id), sqlite::no_rows_error());
}

Result<View> create_view(const Store& store, std::string_view workspace_id, std::string_view owner_id,
                         std::string_view name, const ViewSpec& spec, std::optional<std::string_view> team_id,
                         bool shared) {
  // Checked before the transaction opens, so a blank name touches no data.
  std::string trimmed = TRY(required_name(name, kViewNeedsName));
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<View> {
    // This refuses a team of another workspace, which a foreign key on the team id alone would
    // accept.
    if (team_id) TRY(require_in_workspace(conn, WorkspaceRow::Team, *team_id, workspace_id));
    // After the workspace's last view, whatever its team.
    std::string position = TRY(position_after_last(
        conn, "SELECT position FROM views WHERE workspace_id = ?1 ORDER BY position DESC LIMIT 1", workspace_id));
    Timestamp now = store.now();
    // The values follow the member order of View, so a member added or moved there must be matched
    // here. Both times are one clock reading and start out equal.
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
    TRY(insert_row(conn, view));
    TRY(journal_insert(conn, view.workspace_id, kViews, view.id, journal_form(view)));
    return view;
  });
}

Result<View> update_view(const Store& store, std::string_view id, std::optional<std::string_view> name,
                         const std::optional<ViewSpec>& spec) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<View> {
    // Read in the same transaction as the updates, so the journal compares against the state they
    // really changed.
    View before = TRY(require_row(find_view(conn, id), not_found_error("view", id)));
    // A blank name is refused only once the view is known to exist.
    if (name) {
      std::string trimmed = TRY(required_name(*name, kViewNeedsName));
      // Name and spec have separate statements, so the one not given keeps its stored value. With
      // both given, updated_at ends as the time of the second.
      TRY(run_sql(conn, "UPDATE views SET name = ?2, updated_at = ?3 WHERE id = ?1", id, trimmed, store.now()));
    }
    // The given spec replaces the stored one whole; nothing is merged.
    if (spec)
      TRY(run_sql(conn, "UPDATE views SET spec = ?2, updated_at = ?3 WHERE id = ?1", id, json::to_text(*spec),
                  store.now()));
    // The row is read again so that the caller and the journal get what is stored, the new
    // updated_at included. With neither name nor spec given, both forms are equal.
    View after = TRY(require_row(find_view(conn, id), not_found_error("view", id)));
    TRY(journal_update(conn, after.workspace_id, kViews, id, journal_form(before), journal_form(after)));
    return after;
  });
}

Status delete_view(const Store& store, std::string_view id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    // The journal entry needs the workspace id, which only the row holds, so it is fetched before
    // the deletion. An id not stored stops here with nothing journalled.
    std::string workspace_id =
        TRY(require_row(query_first(conn, "SELECT workspace_id FROM views WHERE id = ?1", text_column, id),
                        not_found_error("view", id)));
    TRY(record_delete_op(conn, workspace_id, kViews, id));
    return run_sql(conn, "DELETE FROM views WHERE id = ?1", id);
  });
}

Result<std::vector<View>> load_views(const Store& store, std::string_view workspace_id) {
  // Only the workspace selects the rows: views of any team or owner are returned, shared or not.
  return load_all(store, "SELECT * FROM views WHERE workspace_id = ?1 ORDER BY position, id", row_to_view,
                  workspace_id);
}

}  // namespace wenlo
