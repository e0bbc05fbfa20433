// Each mapper reads its record through the record's field table; only what
// the table cannot say (a value made of several columns) is written here.
#include "core/store/row_mappers.hpp"

#include "core/model/activity_fields.hpp"
#include "core/model/automation_fields.hpp"
#include "core/model/issue_fields.hpp"
#include "core/model/planning_fields.hpp"
#include "core/model/sticky_fields.hpp"
#include "core/model/sync_fields.hpp"
#include "core/model/view_fields.hpp"
#include "core/model/workspace_fields.hpp"
#include "core/sqlite/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

Result<Workspace> row_to_workspace(const sqlite::Row& row) { return read_row<Workspace>(row); }
Result<User> row_to_user(const sqlite::Row& row) { return read_row<User>(row); }
Result<Team> row_to_team(const sqlite::Row& row) { return read_row<Team>(row); }
Result<WorkflowState> row_to_workflow_state(const sqlite::Row& row) { return read_row<WorkflowState>(row); }
Result<Label> row_to_label(const sqlite::Row& row) { return read_row<Label>(row); }
Result<Issue> row_to_issue(const sqlite::Row& row) { return read_row<Issue>(row); }
Result<Project> row_to_project(const sqlite::Row& row) { return read_row<Project>(row); }
Result<Milestone> row_to_milestone(const sqlite::Row& row) { return read_row<Milestone>(row); }
Result<Cycle> row_to_cycle(const sqlite::Row& row) { return read_row<Cycle>(row); }
Result<Initiative> row_to_initiative(const sqlite::Row& row) { return read_row<Initiative>(row); }
Result<Comment> row_to_comment(const sqlite::Row& row) { return read_row<Comment>(row); }
Result<Activity> row_to_activity(const sqlite::Row& row) { return read_row<Activity>(row); }
Result<View> row_to_view(const sqlite::Row& row) { return read_row<View>(row); }
Result<Template> row_to_template(const sqlite::Row& row) { return read_row<Template>(row); }
Result<Recurrence> row_to_recurrence(const sqlite::Row& row) { return read_row<Recurrence>(row); }
Result<NoteImage> row_to_note_image(const sqlite::Row& row) { return read_row<NoteImage>(row); }
Result<Attachment> row_to_attachment(const sqlite::Row& row) { return read_row<Attachment>(row); }
Result<Sticky> row_to_sticky(const sqlite::Row& row) { return read_row<Sticky>(row); }
Result<TimeEntry> row_to_time_entry(const sqlite::Row& row) { return read_row_in_order<TimeEntry>(row); }
Result<TeamMember> row_to_team_member(const sqlite::Row& row) { return read_row_in_order<TeamMember>(row); }
Result<Automation> row_to_automation(const sqlite::Row& row) { return read_row_in_order<Automation>(row); }

Result<std::pair<Attachment, std::string>> row_to_attachment_with_data(const sqlite::Row& row) {
  auto attachment = TRY(row_to_attachment(row));
  auto data = TRY(row.text("data"));
  return std::pair{std::move(attachment), std::move(data)};
}

Result<std::optional<Sticky>> read_sticky(sqlite::Connection& conn, std::string_view id) {
  return query_first(conn, "SELECT * FROM stickies WHERE id = ?1", row_to_sticky, id);
}

Result<std::pair<std::string, std::string>> row_to_string_pair(const sqlite::Row& row) {
  auto first = TRY(row.text(0));
  auto second = TRY(row.text(1));
  return std::pair{std::move(first), std::move(second)};
}

Result<Notification> row_to_notification(const sqlite::Row& row) {
  auto n = TRY(read_row_in_order<Notification>(row));
  // The reference's two columns: the team's key and the task's number.
  auto key = TRY(row.text(2));
  auto number = TRY(row.integer(3));
  n.issue_reference = to_upper(key) + "-" + std::to_string(number);
  return n;
}

Result<SyncOp> row_to_sync_op(const sqlite::Row& row) {
  auto op = TRY(read_row_in_order<SyncOp>(row));
  // The clock's three columns.
  op.at.wall = TRY(row.integer(6));
  op.at.counter = static_cast<std::uint32_t>(TRY(row.integer(7)));  // the low 32 bits
  op.at.device = TRY(row.text(8));
  return op;
}

}  // namespace wenlo
