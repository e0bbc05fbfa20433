// Milestones of a project, their progress, and attaching a task to one of
// its own project's milestones. A milestone changes after its creation only
// through pulled changes.
#include "core/records/milestones.hpp"

#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/model/planning.hpp"
#include "core/records/issue_placement.hpp"
#include "core/records/journalled_delete.hpp"
#include "core/store/positions.hpp"
#include "core/records/projects.hpp"
#include "core/model/planning_fields.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/records/required_name.hpp"
#include "core/store/row_mappers.hpp"
#include "core/records/task_counts.hpp"
#include "core/replica/journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

// Creates, deletes, lists and counts the milestones of a project, and attaches tasks to them.
// Creating and deleting each run in one transaction together with the journal entry. A new
// milestone gets a position after the last one of its project, the order load_milestones sorts by.
// Attaching goes through place_issue, which set_issue_milestone gives the SQL, a check on the
// project and a function that describes the change for the history. That function takes its names
// from milestone_name, where a failed read counts as no name, so a lookup made for the history
// cannot fail the change.
std::optional<std::string> milestone_name(sqlite::Connection& conn, const std::optional<std::string>& milestone_id) {
  if (!milestone_id) return std::nullopt;
  auto name = query_first(conn, "SELECT name FROM milestones WHERE id = ?1", text_column, *milestone_id);
  return name ? *name : std::nullopt;
}

Result<Milestone> create_milestone(const Store& store, const NewMilestone& args) {
  std::string name = TRY(required_name(args.name, "A milestone needs a name."));
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Milestone> {
    // Archived projects take milestones too.
    std::string workspace_id = TRY(require_project_workspace(conn, args.project_id));
    // Only this project's milestones are looked at, since each project orders its own.
    std::string position = TRY(position_after_last(
        conn, "SELECT position FROM milestones WHERE project_id = ?1 ORDER BY position DESC LIMIT 1", args.project_id));
    // The values fill Milestone by position, so a change to the order of its members must be
    // followed here.
    Milestone milestone{new_uuid_v4(),    args.project_id, name,        std::string(),
                        args.target_date, position,        store.now(), std::nullopt};
    TRY(insert_row(conn, milestone));
    TRY(record_insert_op(conn, workspace_id, milestone.id, milestone));
    return milestone;
  });
}

Status delete_milestone(const Store& store, std::string_view id) {
  // Its tasks lose the milestone through the schema, without history or entries.
  static constexpr JournalledDelete kMilestone{
      "milestones", "milestone",
      "SELECT p.workspace_id FROM milestones m JOIN projects p ON p.id = m.project_id WHERE m.id = ?1",
      "DELETE FROM milestones WHERE id = ?1"};
  // A milestone row names only its project, so the workspace is read through the join, and that
  // has to happen while the row still exists. The lookup, the entry and the delete share this
  // transaction.
  return in_transaction(store, [&](sqlite::Connection& conn) { return delete_journalled(conn, kMilestone, id); });
}

Result<std::vector<Milestone>> load_milestones(const Store& store, std::string_view project_id) {
  return load_all(store, "SELECT * FROM milestones WHERE project_id = ?1 ORDER BY position, id", row_to_milestone,
                  project_id);
}

Result<TaskCounts> milestone_progress(const Store& store, std::string_view id) {
  return count_open_tasks(store, "milestone_id", id);
}

Result<Issue> set_issue_milestone(const Store& store, std::string_view issue_id, std::string_view actor_id,
                                  std::optional<std::string_view> milestone_id) {
  auto check = [&](sqlite::Connection& conn, const Issue& task) -> Status {
    // Detaching passes at once, as there is no milestone whose project could differ.
    if (!milestone_id) return {};
    std::string project_id = TRY(
        require_row(query_first(conn, "SELECT project_id FROM milestones WHERE id = ?1", text_column, *milestone_id),
                    not_found_error("milestone", *milestone_id)));
    // A task in no project can take no milestone.
    if (task.project_id != project_id)
      return fail(invalid_error("That milestone belongs to a different project. Move the task there first."));
    return {};
  };
  auto describe = [](sqlite::Connection& conn, const Issue& before, const Issue& after) -> std::optional<ActivityKind> {
    // Setting the milestone the task already has gives no history. Ids are compared, not names, so
    // a move between two milestones of the same name still counts.
    if (before.milestone_id == after.milestone_id) return std::nullopt;
    return activity::MilestoneChanged{milestone_name(conn, before.milestone_id),
                                      milestone_name(conn, after.milestone_id)};
  };
  // The statement leaves project_id alone, which is why check has to refuse a milestone of another
  // project. With no milestone given, ?2 sets the column to NULL.
  return place_issue(store, issue_id, actor_id, "UPDATE issues SET milestone_id = ?2, updated_at = ?3 WHERE id = ?1",
                     milestone_id, check, describe);
}

}  // namespace wenlo
