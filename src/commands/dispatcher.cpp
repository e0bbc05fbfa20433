/*
 * Finds the handler for a named call, lets it turn the arguments into a Plan, and carries that
 * plan out until the call is answered. dispatch picks the thread, run executes the handler and
 * branches on the plan, and the other methods finish the work on the blocking pool, after a dialog
 * or on the online client's own task. The paths meet in answer(), which logs the outcome and then
 * replies. Queued lambdas hold `this` and a reference to the Command, so the dispatcher and its
 * registry must outlive them.
 */
#include "commands/dispatcher.hpp"

#include <atomic>
#include <exception>
#include <optional>

#include "commands/args.hpp"
#include "commands/sticky_windows.hpp"
#include "core/log/log.hpp"
#include "core/messages/command_error.hpp"
#include "core/base/clock.hpp"
#include "core/records/stickies.hpp"

namespace wenlo::commands {

namespace {

// Compared with the outcome word to choose the log level, so it has to match what json::word_of
// gives for CommandErrorCode::Internal; otherwise unfinished jobs would be logged as routine.
constexpr std::string_view kInternal = "internal";

// The log names the command and how it ended, never its arguments or its
// answer: passwords and tokens pass through here. Only a job that did not
// finish is a fault of the program; every other outcome is routine.
void answer(const Command& command, const std::function<void(Answer)>& reply, Answer a, std::string_view outcome) {
  log::Level level = outcome == kInternal ? log::Level::Error : log::Level::Debug;
  log::event(level, log::target::kCommands, "command finished", {{"command", command.name}, {"outcome", outcome}});
  reply(std::move(a));
}

// The error's code becomes the outcome word in the log; its message goes to the caller alone.
void answer_error(const Command& command, const std::function<void(Answer)>& reply, const CommandError& error) {
  answer(command, reply, Answer::error(error), json::word_of(error.code));
}

constexpr std::string_view kFailedJobPrefix = "background task failed: ";

// The runtime's words for a job that did not finish.
std::string failed_job_text(std::uint64_t number, std::exception_ptr failure) {
  // Job 7 throwing a std::runtime_error("disk full") gives: background task failed: task 7
  // panicked with message "disk full". Something thrown that is not a std::exception has no
  // readable text, so the sentence ends at "panicked".
  std::string text = std::string(kFailedJobPrefix) + "task " + std::to_string(number) + " panicked";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    text += " with message \"";
    text += e.what();
    text += '"';
  } catch (...) {
  }
  return text;
}

CommandError internal_error(std::string text) { return CommandError{CommandErrorCode::Internal, std::move(text)}; }

}  // namespace

// An empty clock leaves the store as it came and makes clock_ read the current time. store_ tests
// and copies `clock` while clock_ moves from it, so store_ has to be declared before clock_ in the
// class: members initialise in declaration order, not in the order written here.
Dispatcher::Dispatcher(CommandRegistry registry, Runtime& runtime, SyncWakeup& wakeup, Store store, Clock clock,
                       StickyWindows* windows)
    : registry_(std::move(registry)),
      runtime_(runtime),
      wakeup_(wakeup),
      store_(clock ? store.with_clock(clock) : std::move(store)),
      clock_(clock ? std::move(clock) : Clock([] { return current_time(); })),
      windows_(windows),
      place_(integrations::AssistantPlace::of_this_program()) {
  // Taken from clock_, which is never empty, and not from the parameter, which may have been empty
  // or moved from.
  place_.clock = clock_;
}

// False means the name is unknown and reply was not called, so the caller has to answer. True
// means the call was taken on; for an async command the reply may come later, from another thread.
bool Dispatcher::dispatch(Call call) {
  const Command* command = registry_.find(call.command);
  if (!command) {
    log::debug(log::target::kCommands, "no such command", {{"command", call.command}});
    return false;
  }
  if (command->kind == CommandKind::Sync) {
    run(*command, std::move(call));
  } else {
    runtime_.spawn([this, command, call = std::move(call)]() mutable { run(*command, std::move(call)); });
  }
  return true;
}

void Dispatcher::run(const Command& command, Call call) {
  // The Args live just for this function, so whatever a plan needs afterwards must be copied into
  // its lambdas.
  Args args(command.name, call.args_json, &place_);
  std::optional<Plan> plan;
  try {
    plan = command.handler(args);
  } catch (...) {
    // A handler that throws is answered like a failed job. It takes its number from jobs_ here,
    // since no job had been started.
    answer_error(command, call.reply, internal_error(failed_job_text(++jobs_, std::current_exception())));
    return;
  }
  // Checked before the plan is looked at, so a plan built from arguments that failed to read is
  // dropped and none of its work starts. Handlers that return a job rely on this and skip the
  // check themselves.
  if (args.failed()) return answer(command, call.reply, Answer::shell_text(args.failure()), "invalid-arguments");
  if (auto* now = std::get_if<Answer>(&*plan)) {
    std::string_view outcome = now->ok() ? "ok" : now->kind == Answer::Kind::Error ? "error" : "failed";
    return answer(command, call.reply, std::move(*now), outcome);
  }
  if (auto* store_work = std::get_if<StoreJob>(&*plan)) {
    // A bare store job is a BlockingJob with no sentence of its own and the nudge on, so both
    // kinds share run_job.
    return run_job(command, BlockingJob{std::move(*store_work), {}, true}, std::move(call.reply));
  }
  if (auto* then_window = std::get_if<JobThenWindow>(&*plan))
    return run_window_job(command, std::move(*then_window), std::move(call.reply));
  if (auto* window_step = std::get_if<WindowStep>(&*plan)) {
    if (!windows_) return answer(command, call.reply, Answer::shell_text("no window can be opened here"), "failed");
    return answer(command, call.reply, window_step->step(*windows_), "ok");
  }
  if (auto* dialog = std::get_if<DialogThen>(&*plan)) return run_dialog(command, std::move(*dialog), std::move(call.reply));
  if (auto* open = std::get_if<OpenPath>(&*plan)) return open_path(command, *open, call.reply);
  if (auto* online = std::get_if<OnlineWork>(&*plan)) return run_online(command, std::move(*online), std::move(call.reply));
  if (auto* live = std::get_if<LiveRead>(&*plan)) return answer(command, call.reply, live->read(live_), "ok");
  // BlockingJob is the one alternative left. A kind newly added to Plan needs its own branch
  // above, or std::get throws here.
  run_job(command, std::move(std::get<BlockingJob>(*plan)), std::move(call.reply));
}

// Stores the note, nudges the sync, then opens its window, all on a pool thread. If the window
// fails, the note is deleted again and the caller gets the window's error.
void Dispatcher::run_window_job(const Command& command, JobThenWindow job, std::function<void(Answer)> reply) {
  // Numbered before it is queued, so numbers follow the order in which jobs were started, not the
  // one in which they end.
  std::uint64_t number = ++jobs_;
  runtime_.spawn_blocking([this, &command, number, job = std::move(job), reply = std::move(reply)] {
    std::optional<Result<Sticky>> outcome;
    try {
      outcome = job.job(JobContext{store_, clock_});
    } catch (...) {
      return answer_error(command, reply, internal_error(failed_job_text(number, std::current_exception())));
    }
    nudge_sync(wakeup_);
    // Two layers: the optional is filled once the job returned, and the Result inside it says
    // whether the operation succeeded.
    if (!*outcome) return answer_error(command, reply, command_error(outcome->error()));
    auto opened = windows_ ? windows_->open_sticky_window(**outcome)
                           : std::expected<void, std::string>(std::unexpected("no window can be opened here"));
    if (opened) return answer(command, reply, Answer::value("null"), "ok");
    // A note nobody can see would only come back later as a stray.
    if (auto removed = delete_sticky(store_, (*outcome)->id); !removed)
      log::warn(log::target::kCommands, "a note whose window failed stayed behind",
                {{"command", command.name}, {"error", removed.error().display()}});
    // The window's failure is the answer even when the note could not be removed; that second
    // failure goes to the log.
    answer_error(command, reply, internal_error(std::move(opened).error()));
  });
}

// Tells two failures apart: a job that throws answers code "internal", while one that returns an
// error answers with that error's own code.
void Dispatcher::run_job(const Command& command, BlockingJob job, std::function<void(Answer)> reply) {
  std::uint64_t number = ++jobs_;
  runtime_.spawn_blocking([this, &command, number, job = std::move(job), reply = std::move(reply)] {
    std::optional<Result<std::string>> outcome;
    try {
      outcome = job.work(JobContext{store_, clock_});
    } catch (...) {
      // A job that did not finish leaves the sync wake-up alone.
      auto text = job.interrupted.empty() ? failed_job_text(number, std::current_exception())
                                          : std::string(job.interrupted);
      return answer_error(command, reply, internal_error(std::move(text)));
    }
    // Comes before the outcome is checked, so a job that returned an error nudges as well.
    if (job.nudge) nudge_sync(wakeup_);
    if (!*outcome) return answer_error(command, reply, command_error(outcome->error()));
    answer(command, reply, Answer::value(std::move(**outcome)), "ok");
  });
}

void Dispatcher::run_dialog(const Command& command, DialogThen dialog, std::function<void(Answer)> reply) {
  // Shared because the `before` job, the dialog's callback and the task after it each need the
  // plan, and this function returns before they are done.
  auto shared = std::make_shared<DialogThen>(std::move(dialog));
  // With nothing to run first, the dialog is asked for right away on this thread, and `then` gets
  // an empty string as its value.
  if (!shared->before) return ask_dialog(command, std::move(shared), {}, std::move(reply));
  std::uint64_t number = ++jobs_;
  runtime_.spawn_blocking([this, &command, number, shared, reply = std::move(reply)]() mutable {
    std::optional<Result<std::string>> outcome;
    try {
      outcome = shared->before(JobContext{store_, clock_});
    } catch (...) {
      return answer_error(command, reply, internal_error(failed_job_text(number, std::current_exception())));
    }
    nudge_sync(wakeup_);
    if (!*outcome) return answer_error(command, reply, command_error(outcome->error()));
    ask_dialog(command, std::move(shared), std::move(**outcome), std::move(reply));
  });
}

namespace {

// Calls `finish` once: with the dialog's answer, or with none when every
// copy of the callback is dropped unanswered (the dialog went away).
class PendingDialog {
 public:
  explicit PendingDialog(std::function<void(std::optional<DialogAnswer>)> finish) : finish_(std::move(finish)) {}
  // Runs when the last copy of the callback goes, and turns a dialog that vanished into an answer
  // of none, so the call does not hang.
  ~PendingDialog() { settle(std::nullopt); }
  PendingDialog(const PendingDialog&) = delete;
  PendingDialog& operator=(const PendingDialog&) = delete;
  void settle(std::optional<DialogAnswer> answer) {
    // The exchange lets the first caller through and turns later ones away, whether a second
    // answer or the destructor after a normal one.
    if (done_.exchange(true)) return;
    finish_(std::move(answer));
  }

 private:
  std::function<void(std::optional<DialogAnswer>)> finish_;
  std::atomic<bool> done_{false};
};

}  // namespace

// Wraps the rest of the call in `finish`, which may run once at most: it moves before_value and
// reply out of its captures, and PendingDialog keeps that rule.
void Dispatcher::ask_dialog(const Command& command, std::shared_ptr<DialogThen> dialog, std::string before_value,
                            std::function<void(Answer)> reply) {
  // The answer comes on the shell's thread; what follows runs as a task again.
  auto finish = [this, &command, dialog, before_value = std::move(before_value),
                 reply](std::optional<DialogAnswer> chosen) mutable {
    runtime_.spawn([this, &command, dialog, before_value = std::move(before_value), reply = std::move(reply),
                    chosen = std::move(chosen)]() mutable {
      // No answer at all is an error with the plan's `lost` sentence; a user's cancel arrives as a
      // DialogAnswer and goes to `then`.
      if (!chosen) return answer_error(command, reply, internal_error(std::string(dialog->lost)));
      std::optional<AfterDialog> next;
      try {
        next = dialog->then(std::move(before_value), std::move(*chosen));
      } catch (...) {
        return answer_error(command, reply, internal_error(failed_job_text(++jobs_, std::current_exception())));
      }
      if (auto* now = std::get_if<Answer>(&*next))
        return answer(command, reply, std::move(*now), now->ok() ? "ok" : "error");
      // AfterDialog holds an Answer or PoolWork, so PoolWork is certain here.
      run_pool_work(command, std::move(std::get<PoolWork>(*next)), std::move(reply));
    });
  };
  // Owned through the callback's copies alone once this function returns; keeping it elsewhere
  // would stop the destructor from noticing a lost dialog.
  auto pending = std::make_shared<PendingDialog>(std::move(finish));
  DialogDone done = [pending](DialogAnswer a) { pending->settle(std::move(a)); };
  // Without dialogs_ nothing is asked: `done` and `pending` are destroyed on return, which settles
  // with none and answers the `lost` sentence.
  if (dialogs_) dialog->ask(*dialogs_, std::move(done));
}

// The work gets no JobContext and is followed by no nudge, as it has no part in the store.
void Dispatcher::run_pool_work(const Command& command, PoolWork job, std::function<void(Answer)> reply) {
  std::uint64_t number = ++jobs_;
  runtime_.spawn_blocking([this, &command, number, job = std::move(job), reply = std::move(reply)] {
    std::optional<Answer> outcome;
    try {
      outcome = job.work();
    } catch (...) {
      std::string text = failed_job_text(number, std::current_exception());
      // Drops the "background task failed: " prefix, so the sentence starts at "task 7 panicked".
      return answer_error(command, reply, internal_error(text.substr(kFailedJobPrefix.size())));
    }
    // ok() reads just the kind, which moving an Answer leaves as it was, so the order in which the
    // arguments are evaluated does not matter.
    answer(command, reply, std::move(*outcome), outcome->ok() ? "ok" : "error");
  });
}

// Runs on the call's own task, not the pool. Both failures start with the plan's prefix, so the
// prefix has to bring its own separator.
void Dispatcher::open_path(const Command& command, const OpenPath& open, const std::function<void(Answer)>& reply) {
  std::string failure(open.failure_prefix);
  if (!opener_) return answer_error(command, reply, internal_error(failure + "nothing here opens files"));
  if (auto opened = opener_->open_path(open.path); !opened)
    return answer_error(command, reply, internal_error(failure + opened.error()));
  answer(command, reply, Answer::value("null"), "ok");
}

// Hands the call over and returns without waiting. The work must call `finish` once, since nothing
// here answers for it if it does not.
void Dispatcher::run_online(const Command& command, OnlineWork work, std::function<void(Answer)> reply) {
  if (!engine_) return answer_error(command, reply, internal_error("this program does not sign in"));
  auto finish = [&command, reply = std::move(reply)](Answer a) {
    // Read before `a` is moved into the answer.
    std::string_view outcome = a.ok() ? "ok" : "error";
    answer(command, reply, std::move(a), outcome);
  };
  work.start(OnlineCall{*engine_, runtime_.io(), store_, opener_, wakeup_}, std::move(finish));
}

// For the name frob this gives "Command frob not found"; dispatch itself reports an unknown name
// just by returning false.
std::string command_not_found_text(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not found";
  return text;
}

}  // namespace wenlo::commands
