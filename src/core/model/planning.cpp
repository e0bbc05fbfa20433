#include "core/model/planning.hpp"

#include "core/json/json.hpp"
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

namespace wenlo {

json::Value project_to_json_value(const Project& v) { return json::to_value(v); }
json::Value milestone_to_json_value(const Milestone& v) { return json::to_value(v); }
json::Value cycle_to_json_value(const Cycle& v) { return json::to_value(v); }
std::string initiative_to_json(const Initiative& v) { return json::to_text(v); }
json::Value initiative_to_json_value(const Initiative& v) { return json::to_value(v); }
std::string template_to_json(const Template& v) { return json::to_text(v); }
json::Value template_to_json_value(const Template& v) { return json::to_value(v); }
std::string issue_template_to_json(const IssueTemplate& v) { return json::to_text(v); }
json::Value issue_template_to_json_value(const IssueTemplate& v) { return json::to_value(v); }
std::string recurrence_to_json(const Recurrence& v) { return json::to_text(v); }
json::Value recurrence_to_json_value(const Recurrence& v) { return json::to_value(v); }

void project_keys_to_json(json::TextWriter& w, const Project& v) { json::Traits<Project>::write_fields(w, v); }
void milestone_keys_to_json(json::TextWriter& w, const Milestone& v) { json::Traits<Milestone>::write_fields(w, v); }
void cycle_keys_to_json(json::TextWriter& w, const Cycle& v) { json::Traits<Cycle>::write_fields(w, v); }
void initiative_keys_to_json(json::TextWriter& w, const Initiative& v) {
  json::Traits<Initiative>::write_fields(w, v);
}

std::expected<IssueTemplate, JsonError> issue_template_from_json(std::string_view text) {
  return json::from_text<IssueTemplate>(text);
}
// The value reader takes either shape; both names are kept for the callers
// that tell the two forms apart.
std::expected<IssueTemplate, JsonError> issue_template_from_json_value(const json::Value& object) {
  return json::from_value<IssueTemplate>(object);
}
std::expected<IssueTemplate, JsonError> issue_template_from_json_array(const json::Value& array) {
  return json::from_value<IssueTemplate>(array);
}

}  // namespace wenlo
