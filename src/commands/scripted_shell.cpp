/*
 * Plays back scripted answers in place of dialogs, and records in place of opening. Every dialog
 * method packs its arguments into a DialogRequest and goes through `answer`, which logs it, takes
 * the next scripted text and calls `done` before the dialog method returns. Each class guards its
 * state with its own mutex, and readers get copies.
 */
#include "commands/scripted_shell.hpp"

namespace wenlo::commands {

std::optional<DialogAnswer> dialog_answer_of(std::string_view text) {
  // The two words match only as the whole text, so a folder called "cancel" can still be scripted
  // as "./cancel".
  if (text == "lost") return std::nullopt;
  if (text == "cancel") return DialogAnswer::cancelled();
  if (text.find("://") != std::string_view::npos) return DialogAnswer::not_local(std::string(text));
  return DialogAnswer::chosen(std::string(text));
}

ScriptedDialogs::ScriptedDialogs(std::vector<std::string> answers) : answers_(answers.begin(), answers.end()) {}

void ScriptedDialogs::open_file(std::optional<FileFilter> filter, DialogDone done) {
  answer({DialogRequest::Kind::OpenFile, std::move(filter), {}}, std::move(done));
}

void ScriptedDialogs::save_file(std::string suggested_name, DialogDone done) {
  answer({DialogRequest::Kind::SaveFile, std::nullopt, std::move(suggested_name)}, std::move(done));
}

void ScriptedDialogs::pick_folder(DialogDone done) {
  answer({DialogRequest::Kind::PickFolder, std::nullopt, {}}, std::move(done));
}

void ScriptedDialogs::answer(DialogRequest request, DialogDone done) {
  std::optional<DialogAnswer> answer;
  {
    // The lock ends before `done` is called, so the callback may open another dialog or read
    // requests() without deadlocking on this mutex.
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
    if (!answers_.empty()) {
      // A "lost" entry leaves `answer` empty but is still used up, so the next dialog gets the
      // entry after it.
      answer = dialog_answer_of(answers_.front());
      answers_.pop_front();
    }
  }
  // Unanswered, the callback goes out of scope uncalled.
  if (answer) done(std::move(*answer));
}

std::vector<DialogRequest> ScriptedDialogs::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::expected<void, std::string> RecordingOpener::open_path(const std::string& absolute_path) {
  std::lock_guard lock(mutex_);
  opened_.push_back(absolute_path);
  // Printing under the lock keeps the printed lines in the same order as the record. The stream is
  // not closed here and stays the caller's.
  if (out_) std::fprintf(out_, "open: %s\n", absolute_path.c_str());
  return {};
}

std::expected<void, std::string> RecordingOpener::open_url(const std::string& url) {
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  if (out_) std::fprintf(out_, "open-url: %s\n", url.c_str());
  return {};
}

std::vector<std::string> RecordingOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace wenlo::commands
