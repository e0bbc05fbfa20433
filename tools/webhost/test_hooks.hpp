// What tests may script in the test host: the next call of a command fails or
// waits, the calls made so far, the front-end's error reports, and the answer
// of the next file dialog. Shared between the server's thread and the
// command runtime, so every member takes the lock.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/command.hpp"

namespace wenlo::webhost {

struct Armed {
  std::optional<commands::Answer> failure;
  std::chrono::milliseconds delay{0};
};

struct RecordedCall {
  std::string command;
  std::string args_json;
};

class TestHooks {
 public:
  // `error_json` is a CommandError object ({code, message}) or a JSON string
  // (the shell's own sentence).
  void fail_next(const std::string& command, commands::Answer failure);
  void delay_next(const std::string& command, std::chrono::milliseconds delay);
  // Takes what is armed for this call of `command`, and records the call.
  Armed take(const std::string& command, const std::string& args_json);

  void record_frontend_error(std::string line);

  // An empty path answers the dialog as cancelled.
  void answer_next_dialog(std::optional<std::string> path);
  // None when no answer is waiting: the dialog is cancelled.
  std::optional<std::string> take_dialog_answer();

  // JSON texts for the test endpoints.
  std::string calls_json() const;
  std::string frontend_errors_json() const;

  void reset();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, commands::Answer> failures_;
  std::map<std::string, std::chrono::milliseconds> delays_;
  std::vector<RecordedCall> calls_;
  std::vector<std::string> frontend_errors_;
  std::deque<std::optional<std::string>> dialog_answers_;
};

}  // namespace wenlo::webhost
