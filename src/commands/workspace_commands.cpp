// Whole-workspace pictures the front-end caches: every tag with the tags of
// every task, and everyone who has taken part in the work.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "core/records/users.hpp"
#include "ops/label_ops.hpp"

namespace wenlo::commands {

namespace {

Plan workspace_labels(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([=](OpsContext& ctx) { return load_workspace_labels(ctx, workspace_id); });
}

Plan workspace_people(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([=](OpsContext& ctx) { return load_workspace_people(ctx.store, workspace_id); });
}

constexpr Command kWorkspaceCommands[] = {
    {"workspace_labels", CommandKind::Async, workspace_labels},
    {"workspace_people", CommandKind::Async, workspace_people},
};

}  // namespace

std::span<const Command> workspace_commands() { return kWorkspaceCommands; }

}  // namespace wenlo::commands
