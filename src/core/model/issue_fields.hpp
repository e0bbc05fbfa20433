// The field tables of tasks and what hangs on them: each field's JSON key and, for a stored
// record, its table and column, in one place for the JSON forms and the store.
#pragma once

#include <string_view>
#include <tuple>

#include "core/json/field.hpp"
#include "core/model/issue.hpp"

// A member of Issue needs its own row here to be part of the record; the build check in
// issue_changes.hpp counts the members of IssuePatch, not these. Tags are not among the fields, so
// the record says nothing of them.
template <>
struct wenlo::json::RecordDef<wenlo::Issue> {
  static constexpr std::string_view name = "Issue";
  // The same table that the column names in kIssuePatchFields refer to.
  static constexpr std::string_view table = "issues";
  // A patch uses the same keys except for archiving: it has archived as true or false, and the
  // record shows the outcome as archivedAt. completedAt has no patch key, since a change of
  // stateId sets it.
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

// description is optional here, unlike in Issue, so a reader must allow for a tag without one.
template <>
struct wenlo::json::RecordDef<wenlo::Label> {
  static constexpr std::string_view name = "Label";
  static constexpr std::string_view table = "labels";
  static constexpr auto fields =
      std::make_tuple(field("id", &Label::id), field("workspaceId", &Label::workspace_id), field("name", &Label::name),
                      field("color", &Label::color), field("description", &Label::description));
};

// A deleted comment can still be a row, with deletedAt set, so code that lists comments has to
// look at that field. body keeps its markup; comment_excerpt makes the plain form.
template <>
struct wenlo::json::RecordDef<wenlo::Comment> {
  static constexpr std::string_view name = "Comment";
  static constexpr std::string_view table = "comments";
  static constexpr auto fields = std::make_tuple(
      field("id", &Comment::id), field("issueId", &Comment::issue_id), field("authorId", &Comment::author_id),
      field("body", &Comment::body), field("parentId", &Comment::parent_id), field("createdAt", &Comment::created_at),
      field("updatedAt", &Comment::updated_at), field("deletedAt", &Comment::deleted_at), field("via", &Comment::via));
};

// createdAt is a string member, not a Timestamp as in Issue, so it keeps the stored spelling. Of
// projectId and issueId, a reader should expect one to be absent.
template <>
struct wenlo::json::RecordDef<wenlo::Attachment> {
  static constexpr std::string_view name = "Attachment";
  static constexpr std::string_view table = "attachments";
  static constexpr auto fields =
      std::make_tuple(field("id", &Attachment::id), field("workspaceId", &Attachment::workspace_id),
                      field("projectId", &Attachment::project_id), field("issueId", &Attachment::issue_id),
                      field("name", &Attachment::name), field("mime", &Attachment::mime),
                      field("size", &Attachment::size), field("createdAt", &Attachment::created_at));
};

// No length is listed: it has to be worked out from startedAt and endedAt, and a running timer has
// no endedAt yet.
template <>
struct wenlo::json::RecordDef<wenlo::TimeEntry> {
  static constexpr std::string_view name = "TimeEntry";
  static constexpr std::string_view table = "time_entries";
  static constexpr auto fields =
      std::make_tuple(field("id", &TimeEntry::id), field("issueId", &TimeEntry::issue_id),
                      field("userId", &TimeEntry::user_id), field("startedAt", &TimeEntry::started_at),
                      field("endedAt", &TimeEntry::ended_at), field("note", &TimeEntry::note));
};
