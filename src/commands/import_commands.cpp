// Reading another tracker's export for a preview, and filing it.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "core/import/import_table.hpp"
#include "core/messages/args.hpp"
#include "ops/import_ops.hpp"

namespace wenlo::commands {

namespace {

// Pure text work on the command's own task: no job, no store, no nudge.
Plan read_import(Args& args) {
  auto text = args.required<std::string>("text");
  if (args.failed()) return Answer::value("null");
  return Answer::value(json::to_text(parse_import_table(text)));
}

Plan apply_import(Args& args) {
  auto import = args.required<ApplyImportArgs>("args");
  return ops_job([import](OpsContext& ctx) { return apply_tracker_import(ctx, import); });
}

constexpr Command kImportCommands[] = {
    {"read_import", CommandKind::Async, read_import},
    {"apply_import", CommandKind::Async, apply_import},
};

}  // namespace

std::span<const Command> import_commands() { return kImportCommands; }

}  // namespace wenlo::commands
