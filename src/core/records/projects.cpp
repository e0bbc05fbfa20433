// Projects of a workspace: their rows, their progress, and putting a task
// into one (which always takes it out of its milestone).
#include "core/records/projects.hpp"

#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/codec.hpp"
#include "core/json/value_tree.hpp"
#include "core/records/issue_placement.hpp"
#include "core/store/positions.hpp"
#include "core/model/planning_fields.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/records/required_name.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/settings.hpp"
#include "core/records/task_counts.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

// Keeps the projects of a workspace and puts tasks into them. Edits to a single column share
// change_project, which reads the row, updates it, reads it again and journals from the two
// states, all in one transaction. Creating and deleting have paths of their own, and deleting also
// clears what the schema does not. Moving a task goes through place_issue, which set_issue_project
// gives the SQL, a workspace check and a description for the history. The lookups that take a
// connection can be called inside another operation's transaction.
constexpr std::string_view kProjects = "projects";
// Shared by create_project and rename_project, so both refuse an empty name in the same words.
constexpr std::string_view kProjectNeedsName = "A project needs a name.";

// For callers that cannot go on without the row: the empty answer of find_project becomes
// NotFound.
Result<Project> require_project(sqlite::Connection& conn, std::string_view id) {
  return require_row(find_project(conn, id), not_found_error("project", id));
}

// One column of the project set with the time, the row read back and the
// fields that changed journalled (`sql`: ?1 the id, ?2 the value, ?3 now).
template <class V>
Result<Project> change_project(const Store& store, std::string_view id, std::string_view sql, const V& value) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Project> {
    // Must be read ahead of the UPDATE, because the journal compares this state with the one after
    // it.
    Project before = TRY(require_project(conn, id));
    if (TRY(execute(conn, sql, id, value, store.now())) == 0) return fail(not_found_error("project", id));
    // Read back and not patched in memory, so that the answer and the entry hold what the table
    // holds, the new time included.
    Project after = TRY(require_project(conn, id));
    TRY(journal_update(conn, after.workspace_id, kProjects, id, json::to_value(before),
                       json::to_value(after)));
    return after;
  });
}

}  // namespace

// Two layers: the Result fails when the read fails, while an id that names no project is a success
// with an empty optional.
Result<std::optional<Project>> find_project(sqlite::Connection& conn, std::string_view project_id) {
  return query_first(conn, "SELECT * FROM projects WHERE id = ?1", row_to_project, project_id);
}

// Does not look at archived_at, so an archived project answers like any other.
Result<std::string> require_project_workspace(sqlite::Connection& conn, std::string_view project_id) {
  return require_row(query_first(conn, "SELECT workspace_id FROM projects WHERE id = ?1", text_column, project_id),
                     not_found_error("project", project_id));
}

// No id, an id not stored and a failed read all give none, so history text can be built without an
// error path.
std::optional<std::string> project_name(sqlite::Connection& conn, const std::optional<std::string>& project_id) {
  if (!project_id) return std::nullopt;
  auto name = query_first(conn, "SELECT name FROM projects WHERE id = ?1", text_column, *project_id);
  return name ? *name : std::nullopt;
}

Result<Project> create_project(const Store& store, const NewProject& args) {
  std::string name = TRY(required_name(args.name, kProjectNeedsName));
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Project> {
    // Archived projects keep their place, so a new one still sorts after them.
    std::string position = TRY(position_after_last(
        conn, "SELECT position FROM projects WHERE workspace_id = ?1 ORDER BY position DESC LIMIT 1",
        args.workspace_id));
    // Read once, so that the two times of a new project are equal.
    Timestamp now = store.now();
    Project project{new_uuid_v4(),
                    args.workspace_id,
                    name,
                    args.description,
                    ProjectStatus::Planned,
                    args.lead_id,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    args.target_date,
                    position,
                    now,
                    now,
                    std::nullopt};
    TRY(insert_row(conn, project));
    TRY(journal_insert(conn, project.workspace_id, kProjects, project.id, json::to_value(project)));
    return project;
  });
}

Result<Project> rename_project(const Store& store, std::string_view id, std::string_view name) {
  // The trimmed name is the one stored, and a refused name never opens a transaction.
  std::string trimmed = TRY(required_name(name, kProjectNeedsName));
  return change_project(store, id, "UPDATE projects SET name = ?2, updated_at = ?3 WHERE id = ?1", trimmed);
}

Result<Project> set_project_description(const Store& store, std::string_view id, std::string_view description) {
  return change_project(store, id, "UPDATE projects SET description = ?2, updated_at = ?3 WHERE id = ?1", description);
}

// The column holds the kind's word, not the number of the enum value.
Result<Project> set_project_status(const Store& store, std::string_view id, ProjectStatus status) {
  return change_project(store, id, "UPDATE projects SET status = ?2, updated_at = ?3 WHERE id = ?1",
                        json::word_of(status));
}

Result<Project> archive_project(const Store& store, std::string_view id, bool archived) {
  // Archiving an archived project stamps it again.
  std::optional<Timestamp> archived_at;
  // Left empty when archived is false: the column becomes NULL and load_projects lists the project
  // again, at the position it kept all along.
  if (archived) archived_at = store.now();
  return change_project(store, id, "UPDATE projects SET archived_at = ?2, updated_at = ?3 WHERE id = ?1", archived_at);
}

Status delete_project(const Store& store, std::string_view id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    // An id that names no project ends here, so the final DELETE needs no row count of its own.
    std::string workspace_id = TRY(require_project_workspace(conn, id));
    // Goes before the deletes, while the rows that the schema removes along with the project can
    // still be found.
    TRY(record_delete_op(conn, workspace_id, kProjects, id));
    // The tasks stay, without a project; their milestones, the project's links
    // and attachments go with it through the schema. None of it is journalled.
    TRY(run_sql(conn, "UPDATE issues SET project_id = NULL WHERE project_id = ?1", id));
    // Its folder on this device is a setting, which no schema rule removes.
    TRY(run_sql(conn, "DELETE FROM settings WHERE key = ?1", setting::project_folder(id)));
    // Comes last: the tasks were detached above, so none refers to the project when its row goes.
    return run_sql(conn, "DELETE FROM projects WHERE id = ?1", id);
  });
}

Result<std::vector<Project>> load_projects(const Store& store, std::string_view workspace_id) {
  return load_all(store, "SELECT * FROM projects WHERE workspace_id = ?1 AND archived_at IS NULL ORDER BY position, id",
                  row_to_project, workspace_id);
}

// Holds exactly the projects that load_projects leaves out, the latest archived first.
Result<std::vector<Project>> load_archived_projects(const Store& store, std::string_view workspace_id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return query_all(
        conn,
        "SELECT * FROM projects WHERE workspace_id = ?1 AND archived_at IS NOT NULL ORDER BY archived_at DESC, id",
        row_to_project, workspace_id);
  });
}

Result<TaskCounts> project_progress(const Store& store, std::string_view id) {
  return count_open_tasks(store, "project_id", id);
}

Result<Issue> set_issue_project(const Store& store, std::string_view issue_id, std::string_view actor_id,
                                std::optional<std::string_view> project_id) {
  auto check = [&](sqlite::Connection& conn, const Issue& task) -> Status {
    if (!project_id) return {};
    // Archived projects take tasks too.
    std::string workspace_id = TRY(require_project_workspace(conn, *project_id));
    // A project and its tasks share one workspace; this check keeps a move from breaking that.
    if (workspace_id != task.workspace_id) return fail(invalid_error("That project is in a different workspace."));
    return {};
  };
  // Leaving a milestone is a change too, even within the same project.
  auto describe = [](sqlite::Connection& conn, const Issue& before, const Issue& after) -> std::optional<ActivityKind> {
    // A task in project P with a milestone that is set to P again loses the milestone, so the
    // history gets an entry that names P on both sides. Only when neither id differs is there
    // none.
    if (before.project_id == after.project_id && before.milestone_id == after.milestone_id) return std::nullopt;
    return activity::ProjectChanged{project_name(conn, before.project_id), project_name(conn, after.project_id)};
  };
  // The milestone is cleared without a condition, because it belongs to one project: a moved task
  // would otherwise keep a milestone of the project it left.
  return place_issue(store, issue_id, actor_id,
                     "UPDATE issues SET project_id = ?2, milestone_id = NULL, updated_at = ?3 WHERE id = ?1",
                     project_id, check, describe);
}

// Uses the same key that delete_project removes, so both must go on building it through
// setting::project_folder.
Result<std::optional<std::string>> load_project_folder(const Store& store, std::string_view id) {
  return read_setting(store, setting::project_folder(id));
}

}  // namespace wenlo
