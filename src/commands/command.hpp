// What a command is: a name, where it runs, and a handler that reads the
// call's arguments and says what to do. Adding a command is one entry in its
// family's table and one handler function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/clock.hpp"
#include "core/base/core_error.hpp"
#include "core/store/store.hpp"

namespace wenlo {
struct CommandError;
}

namespace wenlo::commands {

// Synchronous commands run on the calling thread (the window's) and answer
// before dispatch returns; asynchronous ones run as a task on the runtime.
enum class CommandKind : std::uint8_t { Sync, Async };

// The one answer of a call.
struct Answer {
  enum class Kind : std::uint8_t {
    Value,      // success: `text` is the answer's JSON text
    Error,      // failure: `text` is the CommandError's JSON object
    ShellText,  // failure: `text` is the shell's plain sentence (arguments, unknown name)
  };
  Kind kind = Kind::Value;
  std::string text;

  bool ok() const { return kind == Kind::Value; }
  // The payload as JSON: the value, the error object, or the sentence as a JSON string.
  std::string json() const;

  static Answer value(std::string json_text) { return {Kind::Value, std::move(json_text)}; }
  static Answer error(const CommandError& error);
  static Answer shell_text(std::string text) { return {Kind::ShellText, std::move(text)}; }
};

// A call as the shell delivers it. `reply` is called exactly once, from
// whichever thread finishes the call.
struct Call {
  std::string command;
  std::string args_json;  // one JSON object; keys in camelCase
  std::function<void(Answer)> reply;
};

// What a store job is handed: the shared store handle and the clock of the
// call. The operations layer builds its context from these.
struct JobContext {
  const Store& store;
  const Clock& clock;
};

// One piece of store work, run on the blocking pool: the answer's JSON text
// or the operation's error.
using StoreJob = std::function<Result<std::string>(const JobContext&)>;

// Work on the blocking pool that is not one store operation: reading files,
// running a program, or store work followed by either. It nudges the sync
// wake-up only when it wrote or read through the store's operations.
struct BlockingJob {
  StoreJob work;
  // The sentence answered (code "internal") when the job does not finish;
  // empty for the frame's own text.
  std::string_view interrupted;
  bool nudge = false;
};

// What a handler decides once its arguments are read: answer at once, or run
// one job and answer with its outcome.
using Plan = std::variant<Answer, StoreJob, BlockingJob>;

class Args;
using Handler = Plan (*)(Args& args);

struct Command {
  std::string_view name;
  CommandKind kind;
  Handler handler;
};

}  // namespace wenlo::commands
