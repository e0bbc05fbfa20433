/*
 * Gives the planning records their JSON forms and names cycles for display. The field tables come
 * from planning_fields.hpp, except that of IssueTemplate, which names no database table because it
 * is kept inside Template::payload. It has to stand ahead of its macro line.
 */
#include "core/model/planning.hpp"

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

// Only an absent name falls back: number 7 gives "Cycle 7", while a present but empty name is
// returned empty.
std::string cycle_display_name(const Cycle& cycle) {
  return cycle.name ? *cycle.name : "Cycle " + std::to_string(cycle.number);
}

}  // namespace wenlo
