#include "core/model/issue.hpp"

#include "core/json/record.hpp"

using namespace wenlo;
using wenlo::json::field;

template <>
struct wenlo::json::RecordDef<Issue> {
  static constexpr std::string_view name = "Issue";
  static constexpr auto fields = std::make_tuple(
      field("id", &Issue::id), field("workspaceId", &Issue::workspace_id), field("teamId", &Issue::team_id),
      field("number", &Issue::number), field("title", &Issue::title), field("description", &Issue::description),
      field("stateId", &Issue::state_id), field("priority", &Issue::priority), field("estimate", &Issue::estimate),
      field("assigneeId", &Issue::assignee_id), field("creatorId", &Issue::creator_id),
      field("parentId", &Issue::parent_id), field("projectId", &Issue::project_id), field("cycleId", &Issue::cycle_id),
      field("milestoneId", &Issue::milestone_id), field("startDate", &Issue::start_date),
      field("dueDate", &Issue::due_date), field("position", &Issue::position), field("createdAt", &Issue::created_at),
      field("updatedAt", &Issue::updated_at), field("completedAt", &Issue::completed_at),
      field("archivedAt", &Issue::archived_at), field("via", &Issue::via));
};
WENLO_JSON_DEFINE_RECORD(Issue)

template <>
struct wenlo::json::RecordDef<Label> {
  static constexpr std::string_view name = "Label";
  static constexpr auto fields =
      std::make_tuple(field("id", &Label::id), field("workspaceId", &Label::workspace_id), field("name", &Label::name),
                      field("color", &Label::color), field("description", &Label::description));
};
WENLO_JSON_DEFINE_RECORD(Label)

template <>
struct wenlo::json::RecordDef<Comment> {
  static constexpr std::string_view name = "Comment";
  static constexpr auto fields = std::make_tuple(
      field("id", &Comment::id), field("issueId", &Comment::issue_id), field("authorId", &Comment::author_id),
      field("body", &Comment::body), field("parentId", &Comment::parent_id), field("createdAt", &Comment::created_at),
      field("updatedAt", &Comment::updated_at), field("deletedAt", &Comment::deleted_at), field("via", &Comment::via));
};
WENLO_JSON_DEFINE_RECORD(Comment)

template <>
struct wenlo::json::RecordDef<Attachment> {
  static constexpr std::string_view name = "Attachment";
  static constexpr auto fields = std::make_tuple(
      field("id", &Attachment::id), field("workspaceId", &Attachment::workspace_id),
      field("projectId", &Attachment::project_id), field("issueId", &Attachment::issue_id),
      field("name", &Attachment::name), field("mime", &Attachment::mime), field("size", &Attachment::size),
      field("createdAt", &Attachment::created_at));
};
WENLO_JSON_DEFINE_RECORD(Attachment)

template <>
struct wenlo::json::RecordDef<TimeEntry> {
  static constexpr std::string_view name = "TimeEntry";
  static constexpr auto fields = std::make_tuple(
      field("id", &TimeEntry::id), field("issueId", &TimeEntry::issue_id), field("userId", &TimeEntry::user_id),
      field("startedAt", &TimeEntry::started_at), field("endedAt", &TimeEntry::ended_at),
      field("note", &TimeEntry::note));
};
WENLO_JSON_DEFINE_RECORD(TimeEntry)
