// A project's folder on this machine (a setting of this device, never
// synced), the folder picker, and the project's own readme text.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/dialog_plan.hpp"
#include "commands/failure_answer.hpp"
#include "commands/ops_job.hpp"
#include "core/records/projects.hpp"
#include "ops/optional_text.hpp"
#include "ops/project_ops.hpp"

namespace wenlo::commands {

namespace {

Plan set_project_folder(Args& args) {
  auto project_id = args.required<std::string>("projectId");
  auto path = args.optional<std::string>("path");
  // `path` may be absent and is passed on that way instead of being refused. The view is made
  // inside the job from the job's own copy, since the local is gone by then.
  return ops_job([=](OpsContext& ctx) { return link_project_folder(ctx, project_id, view_of(path)); });
}

Plan project_folder(Args& args) {
  auto project_id = args.required<std::string>("projectId");
  return ops_job([=](OpsContext& ctx) { return load_project_folder(ctx.store, project_id); });
}

// Stores nothing: the front-end hands the choice to set_project_folder.
Plan pick_repository(Args&) {
  DialogThen dialog;
  // `ask` only starts the picker and hands `done` over; the choice comes back through `done`, and
  // `then` turns it into the command's answer.
  dialog.ask = [](FileDialogs& dialogs, DialogDone done) { dialogs.pick_folder(std::move(done)); };
  // The unnamed string is not needed: the answer depends on the choice alone.
  dialog.then = [](std::string, DialogAnswer chosen) { return chosen_path_answer(chosen, "Choose a local folder."); };
  // For a picker that ends without calling `done`. A cancelled one is different: it arrives in
  // `then` as a DialogAnswer.
  dialog.lost = "The folder picker closed unexpectedly.";
  return dialog;
}

Plan set_project_description(Args& args) {
  auto id = args.required<std::string>("id");
  // Unlike the folder's path, the text is required, so a call that leaves it out is not taken as a
  // wish to clear the description.
  auto text = args.required<std::string>("text");
  return ops_job([=](OpsContext& ctx) { return set_project_description_with_rollup(ctx, id, text); });
}

constexpr Command kProjectFolderCommands[] = {
    {"set_project_folder", CommandKind::Async, set_project_folder},
    {"project_folder", CommandKind::Async, project_folder},
    {"pick_repository", CommandKind::Async, pick_repository},
    {"set_project_description", CommandKind::Async, set_project_description},
};

}  // namespace

std::span<const Command> project_folder_commands() { return kProjectFolderCommands; }

}  // namespace wenlo::commands
