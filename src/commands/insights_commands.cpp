// A team's insights.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "ops/insights_ops.hpp"

namespace wenlo::commands {

namespace {

Plan insights(Args& args) {
  auto team_id = args.required<std::string>("teamId");
  // team_id is captured by copy because the job runs after this function has returned.
  return ops_job([team_id](OpsContext& ctx) { return team_insights(ctx, team_id); });
}

constexpr Command kInsightsCommands[] = {
    {"insights", CommandKind::Async, insights},
};

}  // namespace

// The span refers to the static table, so it stays valid for the whole program.
std::span<const Command> insights_commands() { return kInsightsCommands; }

}  // namespace wenlo::commands
