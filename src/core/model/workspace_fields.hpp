// The field tables of workspaces, people, teams and board columns: each field's JSON key and, for a stored
// record, its table and column, in one place for the JSON forms and the store.
#pragma once

#include <string_view>
#include <tuple>

#include "core/json/field.hpp"
#include "core/model/workspace.hpp"

// Each RecordDef here pairs JSON keys with pointers to members at compile time. Renaming a member
// therefore stops the build until its entry follows, while a changed key string compiles and
// alters the JSON form. A member added to a struct is not picked up by itself; it needs its own
// entry in that struct's tuple.
template <>
struct wenlo::json::RecordDef<wenlo::Workspace> {
  static constexpr std::string_view name = "Workspace";
  static constexpr std::string_view table = "workspaces";
  static constexpr auto fields =
      std::make_tuple(field("id", &Workspace::id), field("name", &Workspace::name), field("slug", &Workspace::slug),
                      field("icon", &Workspace::icon), field("e2eeEnabled", &Workspace::e2ee_enabled),
                      field("createdAt", &Workspace::created_at), field("updatedAt", &Workspace::updated_at));
};

// avatarUrl is bound to an optional member, so a user without a picture is an absent value, not an
// empty string.
template <>
struct wenlo::json::RecordDef<wenlo::User> {
  static constexpr std::string_view name = "User";
  static constexpr std::string_view table = "users";
  static constexpr auto fields =
      std::make_tuple(field("id", &User::id), field("email", &User::email), field("displayName", &User::display_name),
                      field("avatarUrl", &User::avatar_url), field("createdAt", &User::created_at));
};

// The key entry carries the text as normalize_team_key returned it; nothing in this table checks
// it again. nextIssueNumber is a signed 64-bit count that is 0 in a fresh Team.
template <>
struct wenlo::json::RecordDef<wenlo::Team> {
  static constexpr std::string_view name = "Team";
  static constexpr std::string_view table = "teams";
  static constexpr auto fields =
      std::make_tuple(field("id", &Team::id), field("workspaceId", &Team::workspace_id), field("name", &Team::name),
                      field("key", &Team::key), field("icon", &Team::icon), field("color", &Team::color),
                      field("nextIssueNumber", &Team::next_issue_number), field("createdAt", &Team::created_at),
                      field("updatedAt", &Team::updated_at));
};

// A membership has no id of its own: teamId and userId together tell one from another.
template <>
struct wenlo::json::RecordDef<wenlo::TeamMember> {
  static constexpr std::string_view name = "TeamMember";
  static constexpr std::string_view table = "team_members";
  static constexpr auto fields =
      std::make_tuple(field("teamId", &TeamMember::team_id), field("userId", &TeamMember::user_id),
                      field("joinedAt", &TeamMember::joined_at));
};

// icon is a plain string here, not an optional as in Workspace and Team, so a missing icon is an
// empty string.
template <>
struct wenlo::json::RecordDef<wenlo::WorkflowState> {
  static constexpr std::string_view name = "WorkflowState";
  static constexpr std::string_view table = "workflow_states";
  static constexpr auto fields = std::make_tuple(
      field("id", &WorkflowState::id), field("teamId", &WorkflowState::team_id), field("name", &WorkflowState::name),
      field("kind", &WorkflowState::kind), field("color", &WorkflowState::color),
      field("position", &WorkflowState::position), field("icon", &WorkflowState::icon));
};
