#include "core/model/planning.hpp"

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/model/planning_fields.hpp"

using namespace wenlo;
using wenlo::json::field;
using wenlo::json::field_default;

WENLO_JSON_DEFINE_RECORD(Project)

WENLO_JSON_DEFINE_RECORD(Milestone)

WENLO_JSON_DEFINE_RECORD(Cycle)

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

WENLO_JSON_DEFINE_RECORD(Template)

WENLO_JSON_DEFINE_RECORD(Recurrence)

namespace wenlo {

std::string cycle_display_name(const Cycle& cycle) {
  return cycle.name ? *cycle.name : "Cycle " + std::to_string(cycle.number);
}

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
