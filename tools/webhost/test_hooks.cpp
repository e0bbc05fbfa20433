/*
 * Holds what tests have armed and what the host has recorded. Failures and delays wait per command
 * until take uses them up, dialog answers leave in the order they came, and calls and error lines
 * pile up until reset.
 */
#include "webhost/test_hooks.hpp"

#include "core/json/value_tree.hpp"

namespace wenlo::webhost {

void TestHooks::fail_next(const std::string& command, commands::Answer failure) {
  std::lock_guard lock(mutex_);
  // Arming a command twice keeps only the later failure; nothing queues up.
  failures_.insert_or_assign(command, std::move(failure));
}

void TestHooks::delay_next(const std::string& command, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  delays_.insert_or_assign(command, delay);
}

Armed TestHooks::take(const std::string& command, const std::string& args_json) {
  std::lock_guard lock(mutex_);
  calls_.push_back({command, args_json});
  Armed armed;
  // Failure and delay are looked up separately, so one call can use up both, and the call after it
  // runs normally.
  if (auto f = failures_.find(command); f != failures_.end()) {
    armed.failure = std::move(f->second);
    failures_.erase(f);
  }
  if (auto d = delays_.find(command); d != delays_.end()) {
    armed.delay = d->second;
    delays_.erase(d);
  }
  return armed;
}

void TestHooks::record_frontend_error(std::string line) {
  std::lock_guard lock(mutex_);
  frontend_errors_.push_back(std::move(line));
}

void TestHooks::answer_next_dialog(std::optional<std::string> path) {
  std::lock_guard lock(mutex_);
  dialog_answers_.push_back(std::move(path));
}

std::optional<std::string> TestHooks::take_dialog_answer() {
  std::lock_guard lock(mutex_);
  // A queued cancel also comes back as nullopt, but uses up an entry.
  if (dialog_answers_.empty()) return std::nullopt;
  auto answer = std::move(dialog_answers_.front());
  dialog_answers_.pop_front();
  return answer;
}

std::string TestHooks::calls_json() const {
  std::lock_guard lock(mutex_);
  json::Value list = json::Value::array();
  for (const auto& call : calls_) {
    auto args = json::parse(call.args_json);
    // Arguments that do not parse appear as a JSON string of the raw text, so the call is still
    // listed.
    list.push_back({{"command", call.command}, {"args", args ? *args : json::Value(call.args_json)}});
  }
  return json::write(list);
}

std::string TestHooks::frontend_errors_json() const {
  std::lock_guard lock(mutex_);
  return json::write(json::Value(frontend_errors_));
}

void TestHooks::reset() {
  std::lock_guard lock(mutex_);
  failures_.clear();
  delays_.clear();
  calls_.clear();
  frontend_errors_.clear();
  dialog_answers_.clear();
}

}  // namespace wenlo::webhost
