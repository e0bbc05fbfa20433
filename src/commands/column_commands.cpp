// The columns of a team's board: listing, adding, changing, reordering and
// removing them.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "commands/store_job.hpp"
#include "core/records/columns.hpp"
#include "ops/column_ops.hpp"
#include "ops/optional_text.hpp"

namespace wenlo::commands {

namespace {

// Loading needs just the store, so this is a plain store_job on the JobContext rather than an
// ops_job with its operations context.
Plan list_workflow_states(Args& args) {
  auto team_id = args.required<std::string>("teamId");
  return store_job([team_id](const JobContext& cx) { return load_columns(cx.store, team_id); });
}

// The new column arrives as one object under "args", decoded in one step; the job keeps its own
// copy.
Plan create_workflow_state(Args& args) {
  auto column = args.required<NewColumn>("args");
  return ops_job([column](OpsContext& ops) { return add_column(ops, column); });
}

// The patch goes to edit_column whole, so which fields were sent and which were left out is judged
// there.
Plan update_workflow_state(Args& args) {
  auto patch = args.required<ColumnPatch>("args");
  return ops_job([patch](OpsContext& ops) { return edit_column(ops, patch); });
}

// moveTo may be left out, and delete_column is then told so. The lambda owns the string that
// view_of looks at, so it lives as long as the call needs it.
Plan delete_workflow_state(Args& args) {
  auto id = args.required<std::string>("id");
  auto move_to = args.optional<std::string>("moveTo");
  return ops_job([id, move_to](OpsContext& ops) { return delete_column(ops.store, id, view_of(move_to)); });
}

// Both neighbours are optional and are passed on in the order after, before; swapping them would
// compile and place the column wrongly. Nothing here checks that they differ or belong together.
Plan move_workflow_state(Args& args) {
  auto id = args.required<std::string>("id");
  auto after = args.optional<std::string>("after");
  auto before = args.optional<std::string>("before");
  return ops_job(
      [id, after, before](OpsContext& ops) { return move_column(ops.store, id, view_of(after), view_of(before)); });
}

constexpr Command kColumnCommands[] = {
    {"list_workflow_states", CommandKind::Async, list_workflow_states},
    {"create_workflow_state", CommandKind::Async, create_workflow_state},
    {"update_workflow_state", CommandKind::Async, update_workflow_state},
    {"delete_workflow_state", CommandKind::Async, delete_workflow_state},
    {"move_workflow_state", CommandKind::Async, move_workflow_state},
};

}  // namespace

std::span<const Command> column_commands() { return kColumnCommands; }

}  // namespace wenlo::commands
