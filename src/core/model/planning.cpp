#include "core/model/planning.hpp"

#include "core/json/record.hpp"

using namespace wenlo;
using wenlo::json::field;
using wenlo::json::field_default;

template <>
struct wenlo::json::RecordDef<Project> {
  static constexpr std::string_view name = "Project";
  static constexpr auto fields = std::make_tuple(
      field("id", &Project::id), field("workspaceId", &Project::workspace_id), field("name", &Project::name),
      field("description", &Project::description), field("status", &Project::status),
      field("leadId", &Project::lead_id), field("icon", &Project::icon), field("color", &Project::color),
      field("startDate", &Project::start_date), field("targetDate", &Project::target_date),
      field("position", &Project::position), field("createdAt", &Project::created_at),
      field("updatedAt", &Project::updated_at), field("archivedAt", &Project::archived_at));
};
WENLO_JSON_DEFINE_RECORD(Project)

template <>
struct wenlo::json::RecordDef<Milestone> {
  static constexpr std::string_view name = "Milestone";
  static constexpr auto fields = std::make_tuple(
      field("id", &Milestone::id), field("projectId", &Milestone::project_id), field("name", &Milestone::name),
      field("description", &Milestone::description), field("targetDate", &Milestone::target_date),
      field("position", &Milestone::position), field("createdAt", &Milestone::created_at),
      field("completedAt", &Milestone::completed_at));
};
WENLO_JSON_DEFINE_RECORD(Milestone)

template <>
struct wenlo::json::RecordDef<Cycle> {
  static constexpr std::string_view name = "Cycle";
  static constexpr auto fields = std::make_tuple(
      field("id", &Cycle::id), field("teamId", &Cycle::team_id), field("number", &Cycle::number),
      field("name", &Cycle::name), field("startsAt", &Cycle::starts_at), field("endsAt", &Cycle::ends_at),
      field("completedAt", &Cycle::completed_at));
};
WENLO_JSON_DEFINE_RECORD(Cycle)

template <>
struct wenlo::json::RecordDef<Initiative> {
  static constexpr std::string_view name = "Initiative";
  static constexpr auto fields = std::make_tuple(
      field("id", &Initiative::id), field("workspaceId", &Initiative::workspace_id), field("name", &Initiative::name),
      field("description", &Initiative::description), field("targetDate", &Initiative::target_date),
      field("position", &Initiative::position), field("createdAt", &Initiative::created_at),
      field("updatedAt", &Initiative::updated_at), field("archivedAt", &Initiative::archived_at));
};
WENLO_JSON_DEFINE_RECORD(Initiative)

template <>
struct wenlo::json::RecordDef<IssueTemplate> {
  static constexpr std::string_view name = "IssueTemplate";
  static constexpr auto fields = std::make_tuple(
      field("title", &IssueTemplate::title), field_default("description", &IssueTemplate::description),
      field_default("priority", &IssueTemplate::priority), field_default("estimate", &IssueTemplate::estimate),
      field_default("labelIds", &IssueTemplate::label_ids), field_default("dueInDays", &IssueTemplate::due_in_days));
};
WENLO_JSON_DEFINE_RECORD(IssueTemplate)

template <>
struct wenlo::json::RecordDef<Template> {
  static constexpr std::string_view name = "Template";
  static constexpr auto fields = std::make_tuple(
      field("id", &Template::id), field("workspaceId", &Template::workspace_id), field("teamId", &Template::team_id),
      field("name", &Template::name), field("payload", &Template::payload), field("position", &Template::position),
      field("createdAt", &Template::created_at), field("updatedAt", &Template::updated_at));
};
WENLO_JSON_DEFINE_RECORD(Template)

template <>
struct wenlo::json::RecordDef<Recurrence> {
  static constexpr std::string_view name = "Recurrence";
  static constexpr auto fields = std::make_tuple(
      field("id", &Recurrence::id), field("workspaceId", &Recurrence::workspace_id),
      field("teamId", &Recurrence::team_id), field("templateId", &Recurrence::template_id),
      field("cadence", &Recurrence::cadence), field("interval", &Recurrence::interval),
      field("nextRunAt", &Recurrence::next_run_at), field("lastRunAt", &Recurrence::last_run_at),
      field("enabled", &Recurrence::enabled), field("createdAt", &Recurrence::created_at));
};
WENLO_JSON_DEFINE_RECORD(Recurrence)
