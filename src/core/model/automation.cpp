/*
 * Sets out the JSON forms of automation rules: a tagged table for each of the three variants a
 * rule is built from, and the code for the rule record that holds them. In each variant the word
 * under kind names the alternative, and its members have the keys given here. The record's own
 * table comes from automation_fields.hpp; since triggers, conditions and actions are stored as
 * JSON texts, these words also end up in stored rows.
 */
#include "core/model/automation.hpp"

#include "core/json/record.hpp"
#include "core/model/automation_fields.hpp"

using namespace wenlo;
using wenlo::json::field;
using wenlo::json::variant;

// The entries follow the order of the alternatives in the Trigger variant. For example, a MovedTo
// is marked movedTo and has its state_id under stateId, while a Created has its word alone.
template <>
struct wenlo::json::TaggedDef<Trigger> {
  static constexpr std::string_view name = "Trigger";
  static constexpr std::string_view tag = "kind";
  static constexpr auto variants = std::make_tuple(
      variant<trigger::Created>("created", "Created"),
      variant<trigger::MovedTo>("movedTo", "MovedTo", field("stateId", &trigger::MovedTo::state_id)),
      variant<trigger::Reached>("reached", "Reached", field("stateKind", &trigger::Reached::state_kind)),
      variant<trigger::OwnerChanged>("ownerChanged", "OwnerChanged"),
      variant<trigger::Commented>("commented", "Commented"));
};
WENLO_JSON_DEFINE_TAGGED(wenlo::Trigger)

template <>
struct wenlo::json::TaggedDef<Condition> {
  static constexpr std::string_view name = "Condition";
  static constexpr std::string_view tag = "kind";
  // PriorityIs and PriorityAtLeast have the same member and key, so only the word tells them
  // apart; the same goes for HasLabel and LacksLabel.
  static constexpr auto variants = std::make_tuple(
      variant<condition::HasLabel>("hasLabel", "HasLabel", field("labelId", &condition::HasLabel::label_id)),
      variant<condition::LacksLabel>("lacksLabel", "LacksLabel", field("labelId", &condition::LacksLabel::label_id)),
      variant<condition::PriorityIs>("priorityIs", "PriorityIs", field("priority", &condition::PriorityIs::priority)),
      variant<condition::PriorityAtLeast>("priorityAtLeast", "PriorityAtLeast",
                                          field("priority", &condition::PriorityAtLeast::priority)),
      variant<condition::Unowned>("unowned", "Unowned"),
      variant<condition::OwnedBy>("ownedBy", "OwnedBy", field("userId", &condition::OwnedBy::user_id)),
      variant<condition::InStateKind>("inStateKind", "InStateKind",
                                      field("stateKind", &condition::InStateKind::state_kind)),
      variant<condition::Overdue>("overdue", "Overdue"));
};
WENLO_JSON_DEFINE_TAGGED(wenlo::Condition)

template <>
struct wenlo::json::TaggedDef<Action> {
  static constexpr std::string_view name = "Action";
  static constexpr std::string_view tag = "kind";
  // A renamed word or key no longer matches the rules already stored with the old one.
  static constexpr auto variants = std::make_tuple(
      variant<action::MoveTo>("moveTo", "MoveTo", field("stateId", &action::MoveTo::state_id)),
      variant<action::Assign>("assign", "Assign", field("userId", &action::Assign::user_id)),
      variant<action::Unassign>("unassign", "Unassign"),
      variant<action::SetPriority>("setPriority", "SetPriority", field("priority", &action::SetPriority::priority)),
      variant<action::AddLabel>("addLabel", "AddLabel", field("labelId", &action::AddLabel::label_id)),
      variant<action::RemoveLabel>("removeLabel", "RemoveLabel", field("labelId", &action::RemoveLabel::label_id)));
};
WENLO_JSON_DEFINE_TAGGED(wenlo::Action)

WENLO_JSON_DEFINE_RECORD(wenlo::Automation)
