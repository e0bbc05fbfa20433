// Collects the lines the process logs while it lives, in place of the
// installed logger, which it puts back when it goes.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/logger.hpp"

namespace wenlo::test {

class LogCapture {
 public:
  explicit LogCapture(log::Filter filter = log::Filter(log::Level::Trace))
      : previous_(log::install_logger(std::make_shared<log::Logger>(std::move(filter), [this](std::string_view line) {
          std::lock_guard g(mutex_);
          lines_.emplace_back(line);
        }))) {}
  ~LogCapture() { log::install_logger(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard g(mutex_);
    return lines_;
  }
  // Every line, each followed by a line break.
  std::string text() const {
    std::string out;
    for (const std::string& l : lines()) out += l + '\n';
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::shared_ptr<log::Logger> previous_;
};

}  // namespace wenlo::test
