// Cycles: listing them with their progress, the one running now, making and
// finishing them, and putting a task into one.
#include <string>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "ops/cycle_ops.hpp"
#include "ops/optional_text.hpp"

namespace wenlo::commands {

namespace {

// The team id is copied into the job, which outlives the Args of this call.
Plan list_cycles(Args& args) {
  auto team_id = args.required<std::string>("teamId");
  return ops_job([=](OpsContext& ctx) { return list_cycle_summaries(ctx, team_id); });
}

// Takes a team, not a cycle: running_cycle_summary finds the cycle, and its result is what the
// window gets, whatever it reports when none runs.
Plan active_cycle(Args& args) {
  auto team_id = args.required<std::string>("teamId");
  return ops_job([=](OpsContext& ctx) { return running_cycle_summary(ctx, team_id); });
}

// The answer comes from the same job that makes the cycle, so no second call is needed to show its
// summary.
Plan create_cycle(Args& args) {
  auto cycle = args.required<CreateCycleArgs>("args");
  return ops_job([=](OpsContext& ctx) { return create_cycle_with_summary(ctx, cycle); });
}

// Needs the cycle's own id, unlike active_cycle, which starts from the team.
Plan complete_cycle(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return finish_cycle(ctx, id); });
}

// An absent cycleId is a valid call: the job still runs and move_issue_to_cycle gets the empty
// choice. Making it required would refuse such calls.
Plan set_issue_cycle(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  auto cycle_id = args.optional<std::string>("cycleId");
  return ops_job([=](OpsContext& ctx) { return move_issue_to_cycle(ctx, issue_id, view_of(cycle_id)); });
}

constexpr Command kCycleCommands[] = {
    {"list_cycles", CommandKind::Async, list_cycles},
    {"active_cycle", CommandKind::Async, active_cycle},
    {"create_cycle", CommandKind::Async, create_cycle},
    {"complete_cycle", CommandKind::Async, complete_cycle},
    {"set_issue_cycle", CommandKind::Async, set_issue_cycle},
};

}  // namespace

std::span<const Command> cycle_commands() { return kCycleCommands; }

}  // namespace wenlo::commands
