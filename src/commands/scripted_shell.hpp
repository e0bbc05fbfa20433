// Stand-ins for the shell's dialogs and opener where no desktop is: tests,
// `wenlo-dev call --dialog`, the test host. Dialogs answer from a script;
// the opener only records (and may print) what it would open.
#pragma once

#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file_dialogs.hpp"

namespace wenlo::commands {

// A scripted answer: "cancel", "lost" (none: the dialog ends unanswered), a
// URI such as "sftp://host/x" (a choice with no local path) or a path.
std::optional<DialogAnswer> dialog_answer_of(std::string_view text);

struct DialogRequest {
  enum class Kind : unsigned char { OpenFile, SaveFile, PickFolder };
  Kind kind;
  std::optional<FileFilter> filter;  // open only
  std::string suggested_name;        // save only
};

class ScriptedDialogs : public FileDialogs {
 public:
  // Answers in order; a dialog asked after the last one ends unanswered.
  explicit ScriptedDialogs(std::vector<std::string> answers = {});

  void open_file(std::optional<FileFilter> filter, DialogDone done) override;
  void save_file(std::string suggested_name, DialogDone done) override;
  void pick_folder(DialogDone done) override;

  std::vector<DialogRequest> requests() const;

 private:
  void answer(DialogRequest request, DialogDone done);

  mutable std::mutex mutex_;
  std::deque<std::string> answers_;
  std::vector<DialogRequest> requests_;
};

class RecordingOpener : public Opener {
 public:
  // With `out`, each path is also written there as "open: <path>".
  explicit RecordingOpener(std::FILE* out = nullptr) : out_(out) {}
  std::expected<void, std::string> open_path(const std::string& absolute_path) override;
  // A page is recorded the same way, as "open-url: <url>".
  std::expected<void, std::string> open_url(const std::string& url) override;
  std::vector<std::string> opened() const;

 private:
  std::FILE* out_;
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace wenlo::commands
