// Searching a workspace's tasks, projects, comments and sticky notes.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "ops/search_ops.hpp"

namespace wenlo::commands {

namespace {

Plan search(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  auto query = args.required<std::string>("query");
  auto limit = args.optional<std::uint64_t>("limit");
  // The job owns copies of all three arguments, as it runs after this function has returned.
  return ops_job([workspace_id, query, limit](OpsContext& ctx) {
    // An absent limit stays empty instead of becoming 0, so the operation can tell it from a
    // number. A limit of 20 arrives as 20; nothing is clamped here.
    std::optional<std::size_t> wanted;
    if (limit) wanted = static_cast<std::size_t>(*limit);
    return search_workspace(ctx, workspace_id, query, wanted);
  });
}

constexpr Command kSearchCommands[] = {
    {"search", CommandKind::Async, search},
};

}  // namespace

std::span<const Command> search_commands() { return kSearchCommands; }

}  // namespace wenlo::commands
