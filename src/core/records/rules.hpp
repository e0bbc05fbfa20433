// The rule runner's pieces: what a rule sees of a task, whether a rule
// applies to an event, and the run after a committed change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/model/automation.hpp"
#include "core/model/issue.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// A new rule of a team, as the operations layer reads it from its caller.
struct NewAutomation {
  std::string team_id;
  std::string name;  // trimmed when stored; must not be empty
  Trigger when;
  std::vector<Condition> conditions;
  std::vector<Action> then;  // at least one
};

// Events past this depth of one run are dropped with a warning.
inline constexpr int kRuleDepthLimit = 3;
inline constexpr std::string_view kRuleDepthWarning =
    "automations stopped at the depth limit \u2014 check for a rule that undoes another";

// The task as one event of a run finds it.
struct RuleContext {
  Issue issue;
  std::vector<std::string> label_ids;
  StateKind state_kind = StateKind::Backlog;  // of the task's column
  Timestamp now;
};

bool rule_trigger_matches(const Trigger& trigger, const Trigger& event, const RuleContext& context);
bool rule_condition_holds(const Condition& condition, const RuleContext& context);
// Enabled, its trigger matches and every condition holds.
bool rule_applies(const Automation& rule, const Trigger& event, const RuleContext& context);
// Whether carrying out the action would change the task as the context shows it.
bool action_changes_task(const Action& action, const RuleContext& context);

// Runs the task's team's rules for the event and follows the events their
// actions raise, three deep; answers the actions carried out, in order.
Result<std::vector<Action>> run_rules(const Store& store, std::string_view issue_id, const Trigger& event,
                                      std::string_view actor_id);

// Runs the rules after a committed change; a failure is logged, never answered,
// so a failing rule never fails the change that fired it.
void run_rules_after_commit(const Store& store, std::string_view issue_id, const Trigger& event,
                            std::string_view actor_id);

// Operations on the store handle, each taking its lock itself.
Result<Automation> create_automation(const Store& store, const NewAutomation& rule);
// NotFound "rule".
Status set_automation_enabled(const Store& store, std::string_view id, bool enabled);
// A rule not stored is no error.
Status delete_automation(const Store& store, std::string_view id);
// Enabled or not, in the team's order.
Result<std::vector<Automation>> load_automations(const Store& store, std::string_view team_id);

}  // namespace wenlo
