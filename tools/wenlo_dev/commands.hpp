// The command groups of wenlo-dev; each lives in its own file. A group
// answers what it prints, and main prints it once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "core/base/core_error.hpp"

namespace wenlo_dev {

using Args = std::vector<std::string>;
// The lines a command prints on standard output when it succeeds.
using Lines = std::vector<std::string>;

// Why a command failed: a line for standard output (exit status 1); for
// words that do not fit, the usage for standard error (exit status 2); or
// nothing more, for a command that printed its answers as they came.
struct Failure {
  enum class Kind : std::uint8_t { Line, Usage, Printed };
  std::string text;
  Kind kind = Kind::Line;

  Failure(std::string text) : text(std::move(text)) {}
  Failure(const char* text) : text(text) {}
  // Core failures read as the user reads them; TRY passes them on as they are.
  Failure(const wenlo::CoreError& error) : text(error.display()) {}
  Failure(const wenlo::JsonError& error) : text(error.text()) {}
};

using Outcome = std::expected<Lines, Failure>;
using Run = Outcome (*)(const Args& args);

struct Group {
  const char* name;
  const char* usage;
  Run run;
};

std::unexpected<Failure> fail_with(std::string text);
std::unexpected<Failure> usage_error(const char* usage);
// For a command whose answers stream (one per request read): prints one
// now, and the failure that says some were refusals.
void print_line(const std::string& text);
std::unexpected<Failure> failed_as_printed();
// Prints the outcome on `out`, or a usage on `err`; answers the exit status.
int print_outcome(const Outcome& outcome, std::FILE* out = stdout, std::FILE* err = stderr);

Outcome run_time(const Args& args);
Outcome run_store(const Args& args);
Outcome run_json(const Args& args);
Outcome run_order_key(const Args& args);
Outcome run_text(const Args& args);
Outcome run_classify(const Args& args);
Outcome run_note(const Args& args);
Outcome run_call(const Args& args);
// The call group writing what happened on the way (windows, dialogs, events,
// the nudge count) on `notes`; the program passes standard error.
Outcome run_call(const Args& args, std::FILE* notes);
Outcome run_commands(const Args& args);
Outcome run_assistants(const Args& args);
Outcome run_sync(const Args& args);
Outcome run_online(const Args& args);
Outcome run_service_double(const Args& args);
Outcome run_secret(const Args& args);
Outcome run_crypto(const Args& args);

}  // namespace wenlo_dev
