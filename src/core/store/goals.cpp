// Goals of a workspace and the projects they roll up. A goal is journalled
// as an "initiatives" row; its set of projects travels as its field
// "projects".
#include "core/store/goals.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/positions.hpp"
#include "core/store/projects.hpp"
#include "core/store/query.hpp"
#include "core/store/required_name.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/task_counts.hpp"
#include "core/sync/journal.hpp"
#include "core/sync/row_journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kInitiatives = "initiatives";
constexpr std::string_view kGoalNeedsName = "A goal needs a name.";

// Doubles as the check that the goal exists, for operations that need its workspace but not the
// whole row.
Result<std::string> require_goal_workspace(sqlite::Connection& conn, std::string_view id) {
  return require_row(query_first(conn, "SELECT workspace_id FROM initiatives WHERE id = ?1", text_column, id),
                     not_found_error("goal", id));
}

// A goal links only projects of its own workspace; an id that names no
// project is left to the link's foreign key.
Status refuse_other_workspace_project(sqlite::Connection& conn, std::string_view workspace_id,
                                      std::string_view project_id) {
  auto project_workspace =
      TRY(query_first(conn, "SELECT workspace_id FROM projects WHERE id = ?1", text_column, project_id));
  // An absent project gives an empty optional and passes here; only a project that was found in
  // another workspace is refused.
  if (project_workspace && *project_workspace != workspace_id)
    return fail(invalid_error("That project is in a different workspace."));
  return {};
}

}  // namespace

Result<Initiative> query_initiative_by_id(sqlite::Connection& conn, std::string_view id) {
  return require_row(query_first(conn, "SELECT * FROM initiatives WHERE id = ?1", row_to_initiative, id),
                     not_found_error("goal", id));
}

Result<Initiative> Store::create_initiative(std::string_view workspace_id, std::string_view name) const {
  // Done before the transaction opens, so a name that is refused costs no database work.
  std::string trimmed = TRY(required_name(name, kGoalNeedsName));
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<Initiative> {
    // Archived goals keep their place, so a new one still sorts after them.
    std::string position = TRY(position_after_last(
        conn, "SELECT position FROM initiatives WHERE workspace_id = ?1 ORDER BY position DESC LIMIT 1", workspace_id));
    // One reading serves both created_at and updated_at, so they are equal on a new goal. The
    // qualifier is needed because the variable hides the method of the same name, even in its own
    // initializer.
    Timestamp now = Store::now();
    // Filled by position: after the name come an empty description and no target date, and the
    // last value leaves the goal unarchived. A member added to or moved in Initiative has to be
    // matched here.
    Initiative goal{new_uuid_v4(), std::string(workspace_id), trimmed, std::string(), std::nullopt, position, now, now,
                    std::nullopt};
    TRY(run_sql(conn,
                "INSERT INTO initiatives (id, workspace_id, name, description, target_date, position, created_at, "
                "updated_at, archived_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                goal.id, goal.workspace_id, goal.name, goal.description, goal.target_date, goal.position,
                goal.created_at, goal.updated_at, goal.archived_at));
    TRY(journal_insert(conn, goal.workspace_id, kInitiatives, goal.id, json::to_value(goal)));
    return goal;
  });
}

Result<Initiative> Store::rename_initiative(std::string_view id, std::string_view name) const {
  std::string trimmed = TRY(required_name(name, kGoalNeedsName));
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<Initiative> {
    Initiative before = TRY(query_initiative_by_id(conn, id));
    // `execute` gives the number of rows changed, so 0 means that no goal has this id.
    if (TRY(execute(conn, "UPDATE initiatives SET name = ?2, updated_at = ?3 WHERE id = ?1", id, trimmed,
                    now())) == 0)
      return fail(not_found_error("goal", id));
    // Read again so that the journal compares two stored states and the caller receives the new
    // updated_at as well as the new name.
    Initiative after = TRY(query_initiative_by_id(conn, id));
    TRY(journal_update(conn, after.workspace_id, kInitiatives, id, json::to_value(before),
                       json::to_value(after)));
    return after;
  });
}

Status Store::delete_initiative(std::string_view id) const {
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Status {
    // Has to come before the DELETE, because the workspace for the journal entry is read from the
    // goal's own row.
    std::string workspace_id = TRY(require_goal_workspace(conn, id));
    TRY(record_delete_op(conn, workspace_id, kInitiatives, id));
    // Its project links go with it; the projects stay.
    return run_sql(conn, "DELETE FROM initiatives WHERE id = ?1", id);
  });
}

Result<std::vector<Initiative>> Store::load_initiatives(std::string_view workspace_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    return query_all(conn,
                     "SELECT * FROM initiatives WHERE workspace_id = ?1 AND archived_at IS NULL ORDER BY position, id",
                     row_to_initiative, workspace_id);
  });
}

Result<std::vector<Project>> Store::load_initiative_projects(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    return query_all(conn,
                     "SELECT p.* FROM initiative_projects ip JOIN projects p ON p.id = ip.project_id "
                     "WHERE ip.initiative_id = ?1 AND p.archived_at IS NULL ORDER BY p.position, p.id",
                     row_to_project, id);
  });
}

// Archived projects are included here, unlike in load_initiative_projects. set_initiative_projects
// replaces the whole set, so a caller that edits the current links should start from these ids, or
// links to archived projects would be dropped.
Result<std::vector<std::string>> Store::load_initiative_project_ids(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    return query_all(conn,
                     "SELECT p.id FROM initiative_projects ip JOIN projects p ON p.id = ip.project_id "
                     "WHERE ip.initiative_id = ?1 ORDER BY p.position, p.id",
                     text_column, id);
  });
}

Status Store::set_initiative_projects(std::string_view id, const std::vector<std::string>& project_ids) const {
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Status {
    // Without this an unknown goal with an empty list would pass unnoticed, since deleting no
    // links is not an error.
    std::string workspace_id = TRY(require_goal_workspace(conn, id));
    // The old links go first and the new set is built from nothing, so an empty list leaves the
    // goal with no projects. A failure further down is returned from the transaction body.
    TRY(run_sql(conn, "DELETE FROM initiative_projects WHERE initiative_id = ?1", id));
    // Made as an array from the start, so an empty set is journalled as [] and not as null.
    json::Value journalled = json::Value::array();
    for (const std::string& project_id : project_ids) {
      TRY(refuse_other_workspace_project(conn, workspace_id, project_id));
      // OR IGNORE skips a pair that breaks a uniqueness constraint, as a repeated project would.
      // In SQLite it does not cover foreign key violations, so an id that names no project is not
      // skipped quietly where those keys are enforced.
      TRY(run_sql(conn, "INSERT OR IGNORE INTO initiative_projects (initiative_id, project_id) VALUES (?1, ?2)", id,
                  project_id));
      journalled.push_back(project_id);
    }
    // As passed, repeats and order included.
    return journal_field(conn, workspace_id, kInitiatives, id, "projects", std::move(journalled));
  });
}

// The query yields one kind per task, not one row per project: a goal with two projects holding 3
// and 2 unarchived tasks gives five rows to count. Archived tasks are left out.
Result<TaskCounts> Store::initiative_progress(std::string_view id) const {
  // Tasks of the goal's archived projects count too.
  return count_tasks_by_kind(*this,
                             "SELECT s.kind FROM initiative_projects ip JOIN issues i ON i.project_id = ip.project_id "
                             "JOIN workflow_states s ON s.id = i.state_id "
                             "WHERE ip.initiative_id = ?1 AND i.archived_at IS NULL",
                             id);
}

}  // namespace wenlo
