/*
 * Defines the JSON form of a task's history entries and of its followers' updates. For each of the
 * two variant types, a table ties every alternative to a word stored under the key "kind" and to
 * the members that go with it. The macros after the tables then define the codecs that the header
 * declares, for the tagged parts and for the Activity and Notification records around them.
 */
#include "core/model/activity.hpp"

#include "core/json/record.hpp"
#include "core/model/activity_fields.hpp"

using namespace wenlo;
using wenlo::json::field;
using wenlo::json::field_omit_absent;
using wenlo::json::flatten;
using wenlo::json::variant;

namespace {

// A variant carrying the value before and after a change.
template <class A>
constexpr auto change(std::string_view word, std::string_view type_name) {
  // Works for an `A` that has members `from` and `to`, whose types may differ: in PriorityChanged
  // only `from` is optional. StateChanged is spelled out in the table instead, because it has
  // from_id as a third member.
  return variant<A>(word, type_name, field("from", &A::from), field("to", &A::to));
}

}  // namespace

// The members keep their own names ("from_id"), not camel case.
template <>
struct wenlo::json::TaggedDef<ActivityKind> {
  static constexpr std::string_view name = "ActivityKind";
  // The key whose word selects the variant. Since the tagged part is flattened into its record for
  // the front-end, no member beside it may use this key.
  static constexpr std::string_view tag = "kind";
  static constexpr auto variants = std::make_tuple(
      variant<activity::Created>("created", "Created"),
      variant<activity::StateChanged>("stateChanged", "StateChanged", field("from", &activity::StateChanged::from),
                                      field("to", &activity::StateChanged::to),
                                      field_omit_absent("from_id", &activity::StateChanged::from_id)),
      change<activity::PriorityChanged>("priorityChanged", "PriorityChanged"),
      change<activity::AssigneeChanged>("assigneeChanged", "AssigneeChanged"),
      change<activity::TitleChanged>("titleChanged", "TitleChanged"),
      variant<activity::LabelAdded>("labelAdded", "LabelAdded", field("label", &activity::LabelAdded::label)),
      variant<activity::LabelRemoved>("labelRemoved", "LabelRemoved", field("label", &activity::LabelRemoved::label)),
      change<activity::DueDateChanged>("dueDateChanged", "DueDateChanged"),
      change<activity::EstimateChanged>("estimateChanged", "EstimateChanged"),
      change<activity::ParentChanged>("parentChanged", "ParentChanged"),
      change<activity::CycleChanged>("cycleChanged", "CycleChanged"),
      change<activity::ProjectChanged>("projectChanged", "ProjectChanged"),
      change<activity::MilestoneChanged>("milestoneChanged", "MilestoneChanged"),
      variant<activity::RelationAdded>("relationAdded", "RelationAdded",
                                       field("relation", &activity::RelationAdded::relation),
                                       field("other", &activity::RelationAdded::other)),
      variant<activity::RelationRemoved>("relationRemoved", "RelationRemoved",
                                         field("relation", &activity::RelationRemoved::relation),
                                         field("other", &activity::RelationRemoved::other)),
      variant<activity::Archived>("archived", "Archived"), variant<activity::Unarchived>("unarchived", "Unarchived"));
};
WENLO_JSON_DEFINE_TAGGED(wenlo::ActivityKind)

template <>
struct wenlo::json::TaggedDef<UpdateKind> {
  static constexpr std::string_view name = "UpdateKind";
  static constexpr std::string_view tag = "kind";
  // "stateChanged" is also a word of ActivityKind, but here it carries only `to`, so a payload
  // must be read as the type it was written from. Apart from it and "commented", the variants have
  // no members and the word says everything.
  static constexpr auto variants = std::make_tuple(
      variant<update::Assigned>("assigned", "Assigned"), variant<update::Unassigned>("unassigned", "Unassigned"),
      variant<update::Commented>("commented", "Commented", field("excerpt", &update::Commented::excerpt)),
      variant<update::StateChanged>("stateChanged", "StateChanged", field("to", &update::StateChanged::to)),
      variant<update::Completed>("completed", "Completed"));
};
WENLO_JSON_DEFINE_TAGGED(wenlo::UpdateKind)

WENLO_JSON_DEFINE_RECORD(wenlo::Activity)

WENLO_JSON_DEFINE_RECORD(wenlo::Notification)
