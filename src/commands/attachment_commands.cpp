// Files attached to a task or a project: the list, adding one, its bytes,
// removing one, and saving one to a file the user chooses.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/failure_answer.hpp"
#include "commands/ops_job.hpp"
#include "core/model/issue.hpp"
#include "core/records/attachments.hpp"
#include "core/util/base64.hpp"
#include "core/util/file_io.hpp"
#include "core/util/unicode.hpp"

namespace wenlo::commands {

namespace {

Plan list_attachments(Args& args) {
  auto kind = args.required<std::string>("kind");
  auto target_id = args.required<std::string>("targetId");
  return ops_job([=](OpsContext& ctx) { return load_attachments(ctx.store, kind, target_id); });
}

Plan attach_file(Args& args) {
  auto kind = args.required<std::string>("kind");
  auto target_id = args.required<std::string>("targetId");
  auto name = args.required<std::string>("name");
  auto mime = args.required<std::string>("mime");
  auto data = args.required<std::string>("data");
  return ops_job([=](OpsContext& ctx) { return add_attachment(ctx.store, kind, target_id, name, mime, data); });
}

Plan attachment_data(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return load_attachment_data(ctx.store, id); });
}

Plan remove_attachment(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return delete_attachment(ctx.store, id); });
}

// Only the file name is suggested: a stored name never chooses the folder,
// hides its end behind direction marks, or names a folder itself.
std::string base_name(std::string_view name) {
  const auto slash = name.find_last_of("/\\");
  auto base = without_bidi_controls(slash == std::string_view::npos ? name : name.substr(slash + 1));
  return base == "." || base == ".." ? std::string() : base;
}

// What the save dialog's choice leads to: nothing, a refusal, or the write.
AfterDialog after_save_dialog(const std::string& data_json, const DialogAnswer& chosen) {
  if (chosen.kind == DialogAnswer::Kind::Cancelled) return Answer::value("null");
  // A relative path would be written wherever this process happens to run.
  if (chosen.kind == DialogAnswer::Kind::NotLocal || !chosen.path.starts_with('/'))
    return internal_failure("Choose a local folder.");
  auto data = json::from_text<std::string>(data_json);
  auto bytes = data ? base64_decode(*data) : std::nullopt;
  if (!bytes) return internal_failure("This file could not be read.");
  auto write = [path = chosen.path, bytes = std::move(*bytes)] {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto written = write_file_atomically(path, text); !written) return internal_failure(written.error());
    return Answer::value("null");
  };
  return PoolWork{std::move(write)};
}

// The bytes are read (and the sync wake-up nudged) before the dialog opens;
// the file is written by a job of its own, never touching the database.
Plan save_attachment(Args& args) {
  auto id = args.required<std::string>("id");
  auto name = args.required<std::string>("name");
  DialogThen dialog;
  dialog.before = store_job([id](const JobContext& cx) { return load_attachment_data(cx.store, id); });
  dialog.ask = [suggested = base_name(name)](FileDialogs& dialogs, DialogDone done) {
    dialogs.save_file(suggested, std::move(done));
  };
  dialog.then = [](std::string data_json, DialogAnswer chosen) { return after_save_dialog(data_json, chosen); };
  dialog.lost = "The save dialog closed unexpectedly.";
  return dialog;
}

constexpr Command kAttachmentCommands[] = {
    {"list_attachments", CommandKind::Async, list_attachments},
    {"attach_file", CommandKind::Async, attach_file},
    {"attachment_data", CommandKind::Async, attachment_data},
    {"remove_attachment", CommandKind::Async, remove_attachment},
    {"save_attachment", CommandKind::Async, save_attachment},
};

}  // namespace

std::span<const Command> attachment_commands() { return kAttachmentCommands; }

}  // namespace wenlo::commands
