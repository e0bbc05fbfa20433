// Automation rules: when a trigger fires for one of a team's tasks and every
// condition holds, the actions run on that task in order. Rules are stored
// as data: the trigger, conditions and actions are JSON texts in their row.
#pragma once

#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/json/traits.hpp"
#include "core/json/value.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

// The owner of a task is its assignee.
namespace trigger {

struct Created {};
struct MovedTo {
  std::string state_id;
};
struct Reached {
  StateKind state_kind = StateKind::Backlog;
};
struct OwnerChanged {};
struct Commented {};

}  // namespace trigger

using Trigger =
    std::variant<trigger::Created, trigger::MovedTo, trigger::Reached, trigger::OwnerChanged, trigger::Commented>;

namespace condition {

struct HasLabel {
  std::string label_id;
};
struct LacksLabel {
  std::string label_id;
};
struct PriorityIs {
  Priority priority = Priority::None;
};
// Holds for this priority and every later one in declaration order.
struct PriorityAtLeast {
  Priority priority = Priority::None;
};
struct Unowned {};
struct OwnedBy {
  std::string user_id;
};
struct InStateKind {
  StateKind state_kind = StateKind::Backlog;
};
struct Overdue {};

}  // namespace condition

using Condition =
    std::variant<condition::HasLabel, condition::LacksLabel, condition::PriorityIs, condition::PriorityAtLeast,
                 condition::Unowned, condition::OwnedBy, condition::InStateKind, condition::Overdue>;

namespace action {

struct MoveTo {
  std::string state_id;
};
struct Assign {
  std::string user_id;
};
struct Unassign {};
struct SetPriority {
  Priority priority = Priority::None;
};
struct AddLabel {
  std::string label_id;
};
struct RemoveLabel {
  std::string label_id;
};

}  // namespace action

using Action = std::variant<action::MoveTo, action::Assign, action::Unassign, action::SetPriority, action::AddLabel,
                            action::RemoveLabel>;

// One rule as the store returns it; written only, never read.
struct Automation {
  std::string id;
  std::string name;
  std::string team_id;
  bool enabled = true;
  Trigger when;
  std::vector<Condition> conditions;  // all must hold; may be empty
  std::vector<Action> then;           // in order of execution
};

std::string trigger_to_json(const Trigger& trigger);
std::string condition_to_json(const Condition& condition);
std::string action_to_json(const Action& action);
// The conditions and actions columns: a JSON array, "[]" when empty.
std::string conditions_to_json(const std::vector<Condition>& conditions);
std::string actions_to_json(const std::vector<Action>& actions);
std::string automation_to_json(const Automation& automation);

// From values parsed beforehand, where a repeated key kept its last value.
std::expected<Trigger, JsonError> trigger_from_json_value(const json::Value& value);
std::expected<Condition, JsonError> condition_from_json_value(const json::Value& value);
std::expected<Action, JsonError> action_from_json_value(const json::Value& value);
// The first element that fails fails the whole list.
std::expected<std::vector<Condition>, JsonError> conditions_from_json_value(const json::Value& value);
std::expected<std::vector<Action>, JsonError> actions_from_json_value(const json::Value& value);

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::Trigger)
WENLO_JSON_TYPE(wenlo::Condition)
WENLO_JSON_TYPE(wenlo::Action)
WENLO_JSON_TYPE(wenlo::Automation)
