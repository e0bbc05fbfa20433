#include "core/model/workspace.hpp"

#include "core/json/record.hpp"
#include "core/util/unicode.hpp"

using namespace wenlo;
using wenlo::json::field;

template <>
struct wenlo::json::RecordDef<Workspace> {
  static constexpr std::string_view name = "Workspace";
  static constexpr auto fields =
      std::make_tuple(field("id", &Workspace::id), field("name", &Workspace::name), field("slug", &Workspace::slug),
                      field("icon", &Workspace::icon), field("e2eeEnabled", &Workspace::e2ee_enabled),
                      field("createdAt", &Workspace::created_at), field("updatedAt", &Workspace::updated_at));
};
WENLO_JSON_DEFINE_RECORD(Workspace)

template <>
struct wenlo::json::RecordDef<User> {
  static constexpr std::string_view name = "User";
  static constexpr auto fields =
      std::make_tuple(field("id", &User::id), field("email", &User::email), field("displayName", &User::display_name),
                      field("avatarUrl", &User::avatar_url), field("createdAt", &User::created_at));
};
WENLO_JSON_DEFINE_RECORD(User)

template <>
struct wenlo::json::RecordDef<Team> {
  static constexpr std::string_view name = "Team";
  static constexpr auto fields = std::make_tuple(
      field("id", &Team::id), field("workspaceId", &Team::workspace_id), field("name", &Team::name),
      field("key", &Team::key), field("icon", &Team::icon), field("color", &Team::color),
      field("nextIssueNumber", &Team::next_issue_number), field("createdAt", &Team::created_at),
      field("updatedAt", &Team::updated_at));
};
WENLO_JSON_DEFINE_RECORD(Team)

template <>
struct wenlo::json::RecordDef<TeamMember> {
  static constexpr std::string_view name = "TeamMember";
  static constexpr auto fields = std::make_tuple(field("teamId", &TeamMember::team_id),
                                                 field("userId", &TeamMember::user_id),
                                                 field("joinedAt", &TeamMember::joined_at));
};
WENLO_JSON_DEFINE_RECORD(TeamMember)

template <>
struct wenlo::json::RecordDef<WorkflowState> {
  static constexpr std::string_view name = "WorkflowState";
  static constexpr auto fields = std::make_tuple(
      field("id", &WorkflowState::id), field("teamId", &WorkflowState::team_id), field("name", &WorkflowState::name),
      field("kind", &WorkflowState::kind), field("color", &WorkflowState::color),
      field("position", &WorkflowState::position), field("icon", &WorkflowState::icon));
};
WENLO_JSON_DEFINE_RECORD(WorkflowState)

namespace wenlo {

Result<std::string> normalize_team_key(std::string_view typed) {
  // Length is measured in UTF-8 bytes of the upper-cased text, before the
  // characters are looked at, so a few non-ASCII letters can fail either test.
  std::string key = to_upper(trim_white_space(typed));
  if (key.size() < 2 || key.size() > 6) return fail(invalid_error("A team key needs to be 2 to 6 characters."));
  for (char c : key) {
    const bool letter = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return fail(invalid_error("A team key can only use letters and numbers."));
  }
  if (key.front() >= '0' && key.front() <= '9') return fail(invalid_error("A team key has to start with a letter."));
  return key;
}

}  // namespace wenlo
