// One mapper per record: a row of a query into the record, or the row-read
// failure of the first column that cannot be read. The columns are those the
// record's field table names (core/model/*_fields.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/core_error.hpp"
#include "core/model/activity.hpp"
#include "core/model/automation.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/sticky.hpp"
#include "core/model/sync.hpp"
#include "core/model/view.hpp"
#include "core/model/workspace.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

// By column name.
Result<Workspace> row_to_workspace(const sqlite::Row& row);
Result<User> row_to_user(const sqlite::Row& row);
Result<Team> row_to_team(const sqlite::Row& row);
Result<WorkflowState> row_to_workflow_state(const sqlite::Row& row);
Result<Label> row_to_label(const sqlite::Row& row);
Result<Issue> row_to_issue(const sqlite::Row& row);
Result<Project> row_to_project(const sqlite::Row& row);
Result<Milestone> row_to_milestone(const sqlite::Row& row);
Result<Cycle> row_to_cycle(const sqlite::Row& row);
Result<Initiative> row_to_initiative(const sqlite::Row& row);
Result<Comment> row_to_comment(const sqlite::Row& row);
Result<Activity> row_to_activity(const sqlite::Row& row);
Result<View> row_to_view(const sqlite::Row& row);
Result<Template> row_to_template(const sqlite::Row& row);
Result<Recurrence> row_to_recurrence(const sqlite::Row& row);
// Needs `size`, which queries compute as length(bytes), so bytes stay unread.
Result<NoteImage> row_to_note_image(const sqlite::Row& row);
// Without the contents; `created_at` is kept as the stored text.
Result<Attachment> row_to_attachment(const sqlite::Row& row);
// With the Base64 contents from `data`.
Result<std::pair<Attachment, std::string>> row_to_attachment_with_data(const sqlite::Row& row);
Result<Sticky> row_to_sticky(const sqlite::Row& row);
// "SELECT * FROM stickies WHERE id = ?1": nullopt when there is no such note.
Result<std::optional<Sticky>> read_sticky(sqlite::Connection& conn, std::string_view id);

// By position, in the order of the record's fields.
// id, issue_id, user_id, started_at, ended_at, note.
Result<TimeEntry> row_to_time_entry(const sqlite::Row& row);
// team_id, user_id, joined_at.
Result<TeamMember> row_to_team_member(const sqlite::Row& row);
// The texts of columns 0 and 1.
Result<std::pair<std::string, std::string>> row_to_string_pair(const sqlite::Row& row);
// The update's id and issue_id, the team's key, the task's number and title,
// the update's actor_id, the actor's display_name, payload, created_at, read_at.
Result<Notification> row_to_notification(const sqlite::Row& row);
// id, name, team_id, enabled, trigger, conditions, actions.
Result<Automation> row_to_automation(const sqlite::Row& row);
// id, workspace_id, entity, entity_id, op, payload, hlc_wall, hlc_counter, device_id.
Result<SyncOp> row_to_sync_op(const sqlite::Row& row);

}  // namespace wenlo
