// Automation rules: when a trigger fires for one of a team's tasks and every
// condition holds, the actions run on that task in order. Rules are stored
// as data: the trigger, conditions and actions are JSON texts in their row.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/json/traits.hpp"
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

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::Trigger)
WENLO_JSON_TYPE(wenlo::Condition)
WENLO_JSON_TYPE(wenlo::Action)
WENLO_JSON_TYPE(wenlo::Automation)
