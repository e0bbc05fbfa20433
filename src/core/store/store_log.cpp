#include "core/store/store_log.hpp"

#include <cstdio>
#include <string>

namespace wenlo {

namespace {

constexpr std::string_view kTarget = "wenlo_core::store::sqlite";

// Field values are quoted so that a value with spaces stays one field.
void append_field(std::string& line, std::string_view name, std::string_view value) {
  line += ' ';
  line += name;
  line += "=\"";
  for (char c : value) {
    if (c == '"' || c == '\\') line += '\\';
    line += c == '\n' ? ' ' : c;
  }
  line += '"';
}

void emit(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string start(std::string_view level, std::string_view message) {
  std::string line(level);
  line += ' ';
  line += kTarget;
  line += ": ";
  line += message;
  return line;
}

}  // namespace

void log_store_failure(std::string_view message, const CoreError& error, std::string_view issue_id) {
  std::string line = start("ERROR", message);
  append_field(line, "error", error.display());
  append_field(line, "issue", issue_id);
  emit(std::move(line));
}

void log_store_info(std::string_view message, std::string_view field, std::string_view value) {
  std::string line = start("INFO", message);
  append_field(line, field, value);
  emit(std::move(line));
}

void log_store_warning(std::string_view message, std::string_view issue_id) {
  std::string line = start("WARN", message);
  append_field(line, "issue", issue_id);
  emit(std::move(line));
}

}  // namespace wenlo
