// Reading another tracker's export for a preview, and filing it.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/failure_answer.hpp"
#include "commands/ops_job.hpp"
#include "core/import/import_table.hpp"
#include "core/messages/args.hpp"
#include "ops/import_ops.hpp"

namespace wenlo::commands {

namespace {

// Pure text work on the command's own task: no job, no store, no nudge.
// An export this large is not a tracker's: refused before it is parsed.
constexpr std::size_t kMostImportBytes = 20 * 1024 * 1024;
constexpr const char* kImportTooBig = "That file is too big to bring in. Export fewer rows, or split it.";

Plan read_import(Args& args) {
  auto text = args.required<std::string>("text");
  if (args.failed()) return Answer::value("null");
  if (text.size() > kMostImportBytes) return failure_answer(CommandErrorCode::Invalid, kImportTooBig);
  return Answer::value(json::to_text(parse_import_table(text)));
}

Plan apply_import(Args& args) {
  auto import = args.required<ApplyImportArgs>("args");
  if (!args.failed() && import.text.size() > kMostImportBytes) return failure_answer(CommandErrorCode::Invalid, kImportTooBig);
  return ops_job([import](OpsContext& ctx) { return apply_tracker_import(ctx, import); });
}

constexpr Command kImportCommands[] = {
    {"read_import", CommandKind::Async, read_import},
    {"apply_import", CommandKind::Async, apply_import},
};

}  // namespace

std::span<const Command> import_commands() { return kImportCommands; }

}  // namespace wenlo::commands
