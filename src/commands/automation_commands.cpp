// A team's automation rules: listing, adding, switching one off or on and
// deleting. Rules live on this device only, so none of these journals a change.
#include <string>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "core/messages/args.hpp"
#include "core/records/rules.hpp"

namespace wenlo::commands {

namespace {

// The lambda copies team_id because the job runs later on the pool, when the Args it was read from
// are gone.
Plan list_automations(Args& args) {
  auto team_id = args.required<std::string>("teamId");
  return ops_job([=](OpsContext& ctx) { return load_automations(ctx.store, team_id); });
}

// The fields travel as one object under "args" and are copied one by one into NewAutomation, so a
// new field has to be added here too.
Plan create_automation(Args& args) {
  auto rule = args.required<NewAutomationArgs>("args");
  return ops_job([=](OpsContext& ctx) {
    // Shares the handler's name but takes a store and a rule, so overload resolution picks the
    // records function.
    return create_automation(ctx.store, NewAutomation{rule.team_id, rule.name, rule.when, rule.conditions, rule.then});
  });
}

// The caller sends the wanted state, not a flip, so repeating the call asks for the same state
// again.
Plan set_automation_enabled(Args& args) {
  auto id = args.required<std::string>("id");
  auto enabled = args.required<bool>("enabled");
  return ops_job([=](OpsContext& ctx) { return set_automation_enabled(ctx.store, id, enabled); });
}

// No failed() check is needed: the dispatcher drops the plan, job and all, when the arguments did
// not read.
Plan delete_automation(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return delete_automation(ctx.store, id); });
}

constexpr Command kAutomationCommands[] = {
    {"list_automations", CommandKind::Async, list_automations},
    {"create_automation", CommandKind::Async, create_automation},
    {"set_automation_enabled", CommandKind::Async, set_automation_enabled},
    {"delete_automation", CommandKind::Async, delete_automation},
};

}  // namespace

std::span<const Command> automation_commands() { return kAutomationCommands; }

}  // namespace wenlo::commands
