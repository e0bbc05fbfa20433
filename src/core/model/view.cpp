/*
 * Defines the JSON forms of saved views and of the filters they use. A Filter is one of several
 * alternatives, told apart by a word under the key "field", while ViewSpec is a plain record of
 * layout, grouping, sorting and filters. The table of View comes from view_fields.hpp, and the
 * others are written here ahead of their macro lines.
 */
#include "core/model/view.hpp"

#include "core/json/record.hpp"
#include "core/model/view_fields.hpp"

using namespace wenlo;
using wenlo::json::field;
using wenlo::json::flatten;
using wenlo::json::variant;

namespace {

// The list variants carry their ids under "in_", with the underscore.
template <class A>
constexpr auto listed(std::string_view word, std::string_view type_name) {
  // Any type passed as A needs a member called in. The function is constexpr because its results
  // go into the constexpr variants tuple below.
  return variant<A>(word, type_name, field("in_", &A::in));
}

}  // namespace

template <>
struct wenlo::json::TaggedDef<Filter> {
  static constexpr std::string_view name = "Filter";
  // The tag's value selects the alternative: "state" stands for filter::State with its list under
  // "in_", and "dueBefore" for filter::DueBefore with its value under "date".
  static constexpr std::string_view tag = "field";
  // The filter:: prefix matters, since names such as StateKind, Priority and Project also exist
  // directly in wenlo for other types. Ten alternatives hold lists and go through listed; the
  // other five name their single key themselves.
  static constexpr auto variants =
      std::make_tuple(listed<filter::State>("state", "State"), listed<filter::StateKind>("stateKind", "StateKind"),
                      listed<filter::Assignee>("assignee", "Assignee"), listed<filter::Creator>("creator", "Creator"),
                      listed<filter::Priority>("priority", "Priority"), listed<filter::Label>("label", "Label"),
                      listed<filter::Project>("project", "Project"), listed<filter::Cycle>("cycle", "Cycle"),
                      listed<filter::Milestone>("milestone", "Milestone"), listed<filter::Team>("team", "Team"),
                      variant<filter::Text>("text", "Text", field("query", &filter::Text::query)),
                      variant<filter::DueBefore>("dueBefore", "DueBefore", field("date", &filter::DueBefore::date)),
                      variant<filter::DueAfter>("dueAfter", "DueAfter", field("date", &filter::DueAfter::date)),
                      variant<filter::HasParent>("hasParent", "HasParent", field("value", &filter::HasParent::value)),
                      variant<filter::Archived>("archived", "Archived", field("value", &filter::Archived::value)));
};
WENLO_JSON_DEFINE_TAGGED(wenlo::Filter)

template <>
struct wenlo::json::RecordDef<ViewSpec> {
  static constexpr std::string_view name = "ViewSpec";
  static constexpr auto fields =
      std::make_tuple(field("layout", &ViewSpec::layout), field("groupBy", &ViewSpec::group_by),
                      field("sortBy", &ViewSpec::sort_by), field("sortDirection", &ViewSpec::sort_direction),
                      field("filters", &ViewSpec::filters), field("showEmptyGroups", &ViewSpec::show_empty_groups));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ViewSpec)

WENLO_JSON_DEFINE_RECORD(wenlo::View)
