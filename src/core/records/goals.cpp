// Goals of a workspace and the projects they roll up. A goal is journalled
// as an "initiatives" row; its set of projects travels as its field
// "projects".
#include "core/records/goals.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/positions.hpp"
#include "core/records/projects.hpp"
#include "core/model/planning_fields.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/records/required_name.hpp"
#include "core/store/row_mappers.hpp"
#include "core/records/task_counts.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

// Names both the table and the journal's entity; users of this code see the same thing called a
// goal in error messages.
constexpr std::string_view kInitiatives = "initiatives";
// Shared by creating and renaming, so both refuse an unusable name in the same words.
constexpr std::string_view kGoalNeedsName = "A goal needs a name.";

// For operations that need only the workspace. It also proves that the goal exists before they
// change anything.
Result<std::string> require_goal_workspace(sqlite::Connection& conn, std::string_view id) {
  return require_row(query_first(conn, "SELECT workspace_id FROM initiatives WHERE id = ?1", text_column, id),
                     not_found_error("goal", id));
}

// A goal links only projects of its own workspace; an id that names no
// project is left to the link's foreign key.
Status refuse_other_workspace_project(sqlite::Connection& conn, std::string_view workspace_id,
                                      std::string_view project_id) {
  // No row passes this check on purpose. Only a project that is found and belongs elsewhere is
  // refused here.
  auto project_workspace =
      TRY(query_first(conn, "SELECT workspace_id FROM projects WHERE id = ?1", text_column, project_id));
  if (project_workspace && *project_workspace != workspace_id)
    return fail(invalid_error("That project is in a different workspace."));
  return {};
}

}  // namespace

// Fails with NotFound "goal" rather than the engine's no-row error, so callers can pass the
// failure straight on.
Result<Initiative> query_initiative_by_id(sqlite::Connection& conn, std::string_view id) {
  return require_row(query_first(conn, "SELECT * FROM initiatives WHERE id = ?1", row_to_initiative, id),
                     not_found_error("goal", id));
}

Result<Initiative> create_initiative(const Store& store, std::string_view workspace_id, std::string_view name) {
  // The name is settled before the transaction opens, so a bad one never takes the lock.
  std::string trimmed = TRY(required_name(name, kGoalNeedsName));
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Initiative> {
    // Archived goals keep their place, so a new one still sorts after them.
    std::string position = TRY(position_after_last(
        conn, "SELECT position FROM initiatives WHERE workspace_id = ?1 ORDER BY position DESC LIMIT 1", workspace_id));
    // Read once for both times, so a new goal's creation and update times are equal.
    Timestamp now = store.now();
    Initiative goal{new_uuid_v4(), std::string(workspace_id), trimmed, std::string(), std::nullopt, position, now, now,
                    std::nullopt};
    TRY(insert_row(conn, goal));
    // The entry is built from the same object that was inserted, so the journal and the row agree
    // on the generated id, position and times.
    TRY(journal_insert(conn, goal.workspace_id, kInitiatives, goal.id, json::to_value(goal)));
    return goal;
  });
}

Result<Initiative> rename_initiative(const Store& store, std::string_view id, std::string_view name) {
  std::string trimmed = TRY(required_name(name, kGoalNeedsName));
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Initiative> {
    // Must be read before the update: it is the earlier side of the journal entry, and an unknown
    // id already fails here.
    Initiative before = TRY(query_initiative_by_id(conn, id));
    if (TRY(execute(conn, "UPDATE initiatives SET name = ?2, updated_at = ?3 WHERE id = ?1", id, trimmed,
                    store.now())) == 0)
      return fail(not_found_error("goal", id));
    // Read again instead of patched in memory, so the entry and the answer show the stored name
    // and update time.
    Initiative after = TRY(query_initiative_by_id(conn, id));
    TRY(journal_update(conn, after.workspace_id, kInitiatives, id, json::to_value(before),
                       json::to_value(after)));
    return after;
  });
}

// The order matters: the workspace is found through the goal's own row, so it has to be read while
// that row still exists.
Status delete_initiative(const Store& store, std::string_view id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    std::string workspace_id = TRY(require_goal_workspace(conn, id));
    TRY(record_delete_op(conn, workspace_id, kInitiatives, id));
    // Its project links go with it; the projects stay.
    return run_sql(conn, "DELETE FROM initiatives WHERE id = ?1", id);
  });
}

// Archived goals are left out here although they still count when a new goal's position is chosen,
// so the listed positions can have gaps.
Result<std::vector<Initiative>> load_initiatives(const Store& store, std::string_view workspace_id) {
  return load_all(store,
                  "SELECT * FROM initiatives WHERE workspace_id = ?1 AND archived_at IS NULL ORDER BY position, id",
                  row_to_initiative, workspace_id);
}

// Gives live projects only. load_initiative_project_ids has no such filter and answers every
// linked id, so the two lists can differ in length.
Result<std::vector<Project>> load_initiative_projects(const Store& store, std::string_view id) {
  return load_all(store,
                  "SELECT p.* FROM initiative_projects ip JOIN projects p ON p.id = ip.project_id "
                  "WHERE ip.initiative_id = ?1 AND p.archived_at IS NULL ORDER BY p.position, p.id",
                  row_to_project, id);
}

// Keeps archived projects in, so this is the one to use for the complete set of links.
Result<std::vector<std::string>> load_initiative_project_ids(const Store& store, std::string_view id) {
  return load_all(store,
                  "SELECT p.id FROM initiative_projects ip JOIN projects p ON p.id = ip.project_id "
                  "WHERE ip.initiative_id = ?1 ORDER BY p.position, p.id",
                  text_column, id);
}

// Replaces the whole set rather than adding to it: an empty list removes every live project and
// leaves only the archived ones. Passing [B, A, B] while archived A and C are linked stores B, A
// and C, and journals [B, A, B, C].
Status set_initiative_projects(const Store& store, std::string_view id, const std::vector<std::string>& project_ids) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    std::string workspace_id = TRY(require_goal_workspace(conn, id));
    // Pickers list live projects only: a put-away project they could not
    // show stays linked rather than being dropped by every save.
    auto kept = TRY(query_all(conn,
                              "SELECT ip.project_id FROM initiative_projects ip JOIN projects p ON p.id = ip.project_id "
                              "WHERE ip.initiative_id = ?1 AND p.archived_at IS NOT NULL ORDER BY ip.rowid",
                              text_column, id));
    // The archived links were read above because this clears them too; reading them afterwards
    // would find none.
    TRY(run_sql(conn, "DELETE FROM initiative_projects WHERE initiative_id = ?1", id));
    json::Value journalled = json::Value::array();
    for (const std::string& project_id : project_ids) {
      // A refusal here comes after the old links were deleted, and it is the shared transaction
      // that brings them back.
      TRY(refuse_other_workspace_project(conn, workspace_id, project_id));
      // OR IGNORE passes over a link that is already there, so a repeated id does no harm. In
      // SQLite it does not excuse a foreign key failure, so an id that names no project still ends
      // the call.
      TRY(run_sql(conn, "INSERT OR IGNORE INTO initiative_projects (initiative_id, project_id) VALUES (?1, ?2)", id,
                  project_id));
      journalled.push_back(project_id);
    }
    for (const std::string& project_id : kept) {
      // An archived project the caller passed was linked in the first loop. Without this skip it
      // would be inserted and journalled a second time.
      if (std::find(project_ids.begin(), project_ids.end(), project_id) != project_ids.end()) continue;
      TRY(run_sql(conn, "INSERT INTO initiative_projects (initiative_id, project_id) VALUES (?1, ?2)", id, project_id));
      journalled.push_back(project_id);
    }
    // As passed, repeats and order included, then the put-away ones kept.
    return journal_field(conn, workspace_id, kInitiatives, id, "projects", std::move(journalled));
  });
}

// Counts straight from the links without looking at the projects, so the total can exceed what the
// projects listed by load_initiative_projects hold. Archived tasks are left out.
Result<TaskCounts> initiative_progress(const Store& store, std::string_view id) {
  // Tasks of the goal's archived projects count too.
  return count_tasks_by_kind(store,
                             "SELECT s.kind FROM initiative_projects ip JOIN issues i ON i.project_id = ip.project_id "
                             "JOIN workflow_states s ON s.id = i.state_id "
                             "WHERE ip.initiative_id = ?1 AND i.archived_at IS NULL",
                             id);
}

}  // namespace wenlo
