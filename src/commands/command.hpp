// What a command is: a name, where it runs, and a handler that reads the
// call's arguments and says what to do. Adding a command is one entry in its
// family's table and one handler function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "commands/file_dialogs.hpp"
#include "core/base/clock.hpp"
#include "core/base/core_error.hpp"
#include "core/model/sticky.hpp"
#include "core/store/store.hpp"

namespace wenlo {
struct CommandError;
namespace online {
class SyncEngine;
struct LiveChannel;
}
}  // namespace wenlo

namespace boost::asio {
class io_context;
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
  // What a window's bridge receives: {"ok":true,"value":…} or {"ok":false,"error":…}.
  std::string envelope() const;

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

class StickyWindows;

// A store job whose value a window step then turns into the answer, after
// the nudge; the step may answer a failure of its own (a window that did
// not open), the job's writes staying.
struct JobThenWindow {
  std::function<Result<Sticky>(const JobContext&)> job;
};

// A synchronous step on the program's note windows, on the calling thread;
// where the program has none the call fails with the shell's sentence.
struct WindowStep {
  std::function<Answer(StickyWindows&)> step;
};

// Work on the blocking pool that touches no store and builds its own answer
// (a file written where a dialog chose). A job that does not finish answers
// code "internal" with the runtime's words for it.
struct PoolWork {
  std::function<Answer()> work;
};

// What a dialog's answer leads to: an answer at once or one job on the pool.
using AfterDialog = std::variant<Answer, PoolWork>;

// A shell dialog awaited by the call (no runtime thread waits for it). When
// `before` is set it runs first as a store job (nudging as every store job
// does), a failure ending the call, and its value is handed to `then`.
struct DialogThen {
  StoreJob before;
  std::function<void(FileDialogs&, DialogDone)> ask;
  std::function<AfterDialog(std::string before_value, DialogAnswer)> then;
  // The sentence (code "internal") when the dialog ends without an answer.
  std::string_view lost;
};

// A local file handed to the shell's opener on the call's task; the opener's
// failure is answered as `failure_prefix` followed by its words.
struct OpenPath {
  std::string path;
  std::string_view failure_prefix;
};

class SyncWakeup;
class Opener;

// What an online command is handed: the program's online client, the store,
// the shell's opener (for the browser) and the sync wake-up.
struct OnlineCall {
  online::SyncEngine& engine;
  boost::asio::io_context& io;
  Store store;
  Opener* opener;  // none: nothing can be opened
  SyncWakeup& wakeup;
};

// A command that talks to the online service: it starts its own task on
// `io` and replies exactly once. It neither runs a store job of the frame
// nor nudges the sync wake-up.
struct OnlineWork {
  std::function<void(OnlineCall call, std::function<void(Answer)> reply)> start;
};

// A read of the live channel's state, on the call's task; the channel is
// none where the program has no live channel.
struct LiveRead {
  Answer (*read)(online::LiveChannel* live);
};

// What a handler decides once its arguments are read: answer at once, run
// one job and answer with its outcome, run one store job and open its
// note's window, await a dialog, open a file, talk to the service, or read
// the live channel.
using Plan =
    std::variant<Answer, StoreJob, BlockingJob, JobThenWindow, WindowStep, DialogThen, OpenPath, OnlineWork, LiveRead>;

class Args;
using Handler = Plan (*)(Args& args);

struct Command {
  std::string_view name;
  CommandKind kind;
  Handler handler;
};

}  // namespace wenlo::commands
