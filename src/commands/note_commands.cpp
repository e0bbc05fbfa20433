// Note files of the notes application attached to tasks: picking, reading
// and opening one, the task's list of them, and a task filed from one. Only
// the path and the title are kept; the notes application owns the note.
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/dialog_plan.hpp"
#include "commands/failure_answer.hpp"
#include "commands/ops_job.hpp"
#include "core/base/try.hpp"
#include "core/messages/command_error.hpp"
#include "core/messages/results_tools.hpp"
#include "core/model/issue.hpp"
#include "core/notes/note_file.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/note_attachments.hpp"
#include "core/util/file_io.hpp"

namespace wenlo::commands {

namespace {

// Far above any real note; a file past it is not read into memory.
constexpr std::size_t kMaxNoteFileBytes = 32 * 1024 * 1024;
constexpr std::string_view kCouldNotOpenNote = "Could not open that note: ";

std::expected<NoteFile, CoreError> read_note_at(const std::string& path, std::string_view unreadable_prefix) {
  auto bytes = read_regular_file(path, kMaxNoteFileBytes);
  if (!bytes) return std::unexpected(invalid_error(std::string(unreadable_prefix) + bytes.error()));
  return read_note_file(*bytes);
}

Plan pick_note(Args&) {
  DialogThen dialog;
  dialog.ask = [](FileDialogs& dialogs, DialogDone done) {
    dialogs.open_file(FileFilter{"Pellam note", {"plm"}}, std::move(done));
  };
  dialog.then = [](std::string, DialogAnswer chosen) { return chosen_path_answer(chosen, "Choose a local file."); };
  dialog.lost = "The file picker closed unexpectedly.";
  return dialog;
}

Plan read_note(Args& args) {
  auto path = args.required<std::string>("path");
  if (args.failed()) return Answer::value("null");
  auto bytes = read_regular_file(path, kMaxNoteFileBytes);
  if (!bytes) return failure_answer(CommandErrorCode::NotFound, "Could not open that file: " + bytes.error());
  auto note = read_note_file(*bytes);
  if (!note) return Answer::error(command_error(note.error()));
  return Answer::value(json::to_text(*note));
}

// Why a path may not be handed to the opener, if it may not: only an
// existing regular note file named by its absolute path is opened.
std::optional<std::string> open_refusal(const std::string& path) {
  if (!path.starts_with('/')) return "the path is not absolute";
  if (!is_note_file(path)) return std::string(kNotAPellamNote);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return os_error_text(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return std::nullopt;
}

Plan open_note(Args& args) {
  auto path = args.required<std::string>("path");
  if (args.failed()) return Answer::value("null");
  if (auto refusal = open_refusal(path))
    return internal_failure(std::string(kCouldNotOpenNote) + *refusal);
  return OpenPath{std::move(path), kCouldNotOpenNote};
}

Plan list_notes(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  return store_job([=](const JobContext& cx) { return load_note_attachments(cx.store, issue_id); });
}

// A file that cannot be read or parsed is attached all the same, titled by
// its name (the store's fallback for an empty title).
Plan attach_note(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  auto path = args.required<std::string>("path");
  return store_job([=](const JobContext& cx) {
    auto note = read_note_at(path, {});
    return attach_note(cx.store, issue_id, path, note ? note->title : std::string());
  });
}

Plan detach_note(Args& args) {
  auto id = args.required<std::string>("id");
  return store_job([=](const JobContext& cx) { return detach_note(cx.store, id); });
}

// The path is checked before the task is filed, so a path that could never
// be attached files nothing.
Plan task_from_note(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  auto team_id = args.required<std::string>("teamId");
  auto path = args.required<std::string>("path");
  return ops_job([=](OpsContext& ctx) -> Result<Issue> {
    if (!is_note_file(path)) return fail(invalid_error(kNotAPellamNote));
    const NoteFile note = TRY(read_note_at(path, "Could not open that: "));
    NewIssue issue;
    issue.workspace_id = workspace_id;
    issue.team_id = team_id;
    issue.title = note.title.empty() ? note_title_from_path(path) : note.title;
    issue.description = note.text;
    issue.creator_id = TRY(acting_user_id(ctx));
    Issue created = TRY(create_issue(ctx.store, issue));
    TRY(attach_note(ctx.store, created.id, path, note.title));
    return created;
  });
}

constexpr Command kNoteCommands[] = {
    {"pick_note", CommandKind::Async, pick_note},
    {"read_note", CommandKind::Async, read_note},
    {"open_note", CommandKind::Async, open_note},
    {"list_notes", CommandKind::Async, list_notes},
    {"attach_note", CommandKind::Async, attach_note},
    {"detach_note", CommandKind::Async, detach_note},
    {"task_from_note", CommandKind::Async, task_from_note},
};

}  // namespace

std::span<const Command> note_commands() { return kNoteCommands; }

}  // namespace wenlo::commands
