/*
 * Builds the failures that commands return and turns a finished outcome into text and an exit
 * status. Success prints its lines and gives 0. A usage failure goes to err and gives 2, while an
 * ordinary failure line goes to out and gives 1.
 */
#include <cstdio>

#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

namespace {

void print_line_on(std::FILE* out, const std::string& text) {
  // Writes by length, so a null byte inside the text does not cut it.
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
}

}  // namespace

void print_line(const std::string& text) { print_line_on(stdout, text); }

std::unexpected<Failure> fail_with(std::string text) { return std::unexpected<Failure>(std::move(text)); }

std::unexpected<Failure> usage_error(const char* usage) {
  Failure failure(usage);
  failure.kind = Failure::Kind::Usage;
  return std::unexpected(std::move(failure));
}

// For a command that has already written its own failure: print_outcome adds nothing and gives 1.
std::unexpected<Failure> failed_as_printed() {
  Failure failure("");
  failure.kind = Failure::Kind::Printed;
  return std::unexpected(std::move(failure));
}

int print_outcome(const Outcome& outcome, std::FILE* out, std::FILE* err) {
  if (outcome) {
    for (const std::string& line : *outcome) print_line_on(out, line);
    return 0;
  }
  switch (outcome.error().kind) {
    case Failure::Kind::Usage: std::fprintf(err, "usage: wenlo-dev %s\n", outcome.error().text.c_str()); return 2;
    case Failure::Kind::Line: print_line_on(out, outcome.error().text); return 1;
    case Failure::Kind::Printed: return 1;
  }
  return 1;
}

}  // namespace wenlo_dev
