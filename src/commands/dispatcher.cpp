#include "commands/dispatcher.hpp"

#include <exception>
#include <optional>

#include "commands/args.hpp"
#include "core/log/log.hpp"
#include "core/messages/command_error.hpp"
#include "core/base/clock.hpp"

namespace wenlo::commands {

namespace {

constexpr std::string_view kInternal = "internal";

// The log names the command and how it ended, never its arguments or its
// answer: passwords and tokens pass through here. Only a job that did not
// finish is a fault of the program; every other outcome is routine.
void answer(const Command& command, const std::function<void(Answer)>& reply, Answer a, std::string_view outcome) {
  log::Level level = outcome == kInternal ? log::Level::Error : log::Level::Debug;
  log::event(level, log::target::kCommands, "command finished", {{"command", command.name}, {"outcome", outcome}});
  reply(std::move(a));
}

void answer_error(const Command& command, const std::function<void(Answer)>& reply, const CommandError& error) {
  answer(command, reply, Answer::error(error), json::word_of(error.code));
}

// The runtime's words for a job that did not finish.
std::string failed_job_text(std::uint64_t number, std::exception_ptr failure) {
  std::string text = "background task failed: task " + std::to_string(number) + " panicked";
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

Dispatcher::Dispatcher(CommandRegistry registry, Runtime& runtime, SyncWakeup& wakeup, Store store, Clock clock)
    : registry_(std::move(registry)),
      runtime_(runtime),
      wakeup_(wakeup),
      store_(clock ? store.with_clock(clock) : std::move(store)),
      clock_(clock ? std::move(clock) : Clock([] { return current_time(); })) {}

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
  Args args(command.name, call.args_json);
  std::optional<Plan> plan;
  try {
    plan = command.handler(args);
  } catch (...) {
    answer_error(command, call.reply, internal_error(failed_job_text(++jobs_, std::current_exception())));
    return;
  }
  if (args.failed()) return answer(command, call.reply, Answer::shell_text(args.failure()), "invalid-arguments");
  if (auto* now = std::get_if<Answer>(&*plan)) {
    std::string_view outcome = now->ok() ? "ok" : now->kind == Answer::Kind::Error ? "error" : "failed";
    return answer(command, call.reply, std::move(*now), outcome);
  }
  if (auto* store_work = std::get_if<StoreJob>(&*plan)) {
    return run_job(command, BlockingJob{std::move(*store_work), {}, true}, std::move(call.reply));
  }
  run_job(command, std::move(std::get<BlockingJob>(*plan)), std::move(call.reply));
}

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
    if (job.nudge) nudge_sync(wakeup_);
    if (!*outcome) return answer_error(command, reply, command_error(outcome->error()));
    answer(command, reply, Answer::value(std::move(**outcome)), "ok");
  });
}

std::string command_not_found_text(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not found";
  return text;
}

}  // namespace wenlo::commands
