// A task's time: reading it, the one timer button, logging and deleting
// entries. Each answers the task's whole time picture.
#include <cstdint>
#include <string>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "ops/time_ops.hpp"

namespace wenlo::commands {

namespace {

// Only the task's id is needed. The ops layer does the work, which is why the full context is
// passed.
Plan issue_time(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  return ops_job([=](OpsContext& ctx) { return task_time(ctx, issue_id); });
}

// The page does not say whether to start or stop; the operation decides that when the job runs.
Plan toggle_timer(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  return ops_job([=](OpsContext& ctx) { return toggle_task_timer(ctx, issue_id); });
}

// Minutes are read as a signed 64-bit integer and passed on with no range check here. The note is
// read as required, not as optional text.
Plan log_time(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  auto minutes = args.required<std::int64_t>("minutes");
  auto note = args.required<std::string>("note");
  return ops_job([=](OpsContext& ctx) { return log_task_time(ctx, issue_id, minutes, note); });
}

// The entry's id comes first and the task's second. The task is needed as well because the answer
// is about the task, not the entry.
Plan delete_time_entry(Args& args) {
  auto id = args.required<std::string>("id");
  auto issue_id = args.required<std::string>("issueId");
  return ops_job([=](OpsContext& ctx) { return delete_task_time_entry(ctx, id, issue_id); });
}

// All four run as Async commands, reads and writes alike.
constexpr Command kTimeCommands[] = {
    {"issue_time", CommandKind::Async, issue_time},
    {"toggle_timer", CommandKind::Async, toggle_timer},
    {"log_time", CommandKind::Async, log_time},
    {"delete_time_entry", CommandKind::Async, delete_time_entry},
};

}  // namespace

std::span<const Command> time_commands() { return kTimeCommands; }

}  // namespace wenlo::commands
