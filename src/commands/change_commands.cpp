// Recent change sessions and putting changes back.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "ops/session_ops.hpp"

namespace wenlo::commands {

namespace {

// An absent limit stays an empty optional down to recent_change_sessions, which decides how many
// sessions that means; nothing is filled in here.
Plan recent_sessions(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  auto limit = args.optional<std::uint64_t>("limit");
  return ops_job([workspace_id, limit](OpsContext& ctx) { return recent_change_sessions(ctx, workspace_id, limit); });
}

// All ids go to undo_activities in one call inside one job, so the window gets a single answer for
// the whole list.
Plan undo_changes(Args& args) {
  auto ids = args.required<std::vector<std::string>>("ids");
  return ops_job([ids](OpsContext& ctx) { return undo_activities(ctx, ids); });
}

constexpr Command kChangeCommands[] = {
    {"recent_sessions", CommandKind::Async, recent_sessions},
    {"undo_changes", CommandKind::Async, undo_changes},
};

}  // namespace

std::span<const Command> change_commands() { return kChangeCommands; }

}  // namespace wenlo::commands
