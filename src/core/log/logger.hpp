// The sink behind log.hpp: one logger per process, installed by the program
// at start. Until one is installed, events go to standard error under the
// environment's filter with "warn" as its default, so tools and tests that
// never install one still show failures.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "core/log/filter.hpp"
#include "core/log/log.hpp"

namespace wenlo::log {

enum class Output : std::uint8_t { Stdout, Stderr };

struct Settings {
  Filter filter;
  bool colour = true;
  Output output = Output::Stderr;
};

inline constexpr const char* kFilterVariable = "WENLO_LOG";
inline constexpr const char* kNoColourVariable = "NO_COLOR";

// Whether the stream of an output is a terminal.
using TerminalCheck = std::function<bool(Output)>;
bool is_terminal(Output output);

// The filter from WENLO_LOG (the program's default when it is unset or does
// not read); colour only when the stream is a terminal, and not even then
// when NO_COLOR is set and not empty.
Settings settings_from_environment(Level program_default, Output output = Output::Stderr,
                                   const TerminalCheck& terminal = is_terminal);

// Receives each event's line, without colour and without the line break.
using LineSink = std::function<void(std::string_view line)>;

class Logger {
 public:
  // Lines to the terminal stream of the settings, "<time> <LEVEL> <event text>".
  explicit Logger(const Settings& settings);
  Logger(Filter filter, LineSink sink);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  bool enabled(Level level, std::string_view target) const;
  void write(Level level, std::string_view target, std::string_view message, Fields fields,
             std::source_location where) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Makes `logger` the process's logger and answers the one it replaces (none
// when the fallback was in use).
std::shared_ptr<Logger> install_logger(std::shared_ptr<Logger> logger);
// The program's start: a logger built from the environment.
void install_logging(Level program_default, Output output = Output::Stderr);

}  // namespace wenlo::log
