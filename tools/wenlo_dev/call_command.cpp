// Running registered commands from the shell through the programs' own
// dispatcher, frame and pools.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "core/base/timestamp.hpp"
#include "core/log/logger.hpp"
#include "core/store/store.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

namespace {

using namespace wenlo::commands;

constexpr const char* kCallUsage = "call <db> <command> [<json-args> | @<file>] [--now <timestamp>]";

struct CallLine {
  std::string db;
  std::string command;
  std::string args = "{}";
  wenlo::Clock clock;
};

// The words in any order around the `--now` option; false when they do not fit.
bool read_call_line(const Args& args, CallLine& line, std::string& error) {
  Args words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--now") {
      words.push_back(args[i]);
      continue;
    }
    if (++i == args.size()) return false;
    auto at = wenlo::parse_timestamp(args[i]);
    if (!at) return error = "--now: " + at.error(), false;
    line.clock = wenlo::fixed_clock(*at);
  }
  if (words.size() < 2 || words.size() > 3) return false;
  line.db = words[0];
  line.command = words[1];
  if (words.size() == 3) line.args = words[2];
  // Long arguments (an export's text, Base64 bytes) come from a file.
  if (line.args.starts_with('@')) {
    std::ifstream in(line.args.substr(1), std::ios::binary);
    if (!in) return error = "cannot read " + line.args.substr(1), false;
    line.args.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return true;
}

}  // namespace

int run_call(const Args& args) {
  CallLine line;
  std::string error;
  if (!read_call_line(args, line, error)) return error.empty() ? usage_error(kCallUsage) : fail_with(error);
  wenlo::log::install_logging(wenlo::log::Level::Warn);
  auto store = wenlo::open_store_file(line.db);
  if (!store) return fail_with(store.error().display());
  auto registry = CommandRegistry::of(all_commands());
  if (!registry) return fail_with(registry.error().display());
  CommandHost host(std::move(*registry), std::move(*store), std::move(line.clock));
  auto answer = host.call(line.command, line.args);
  std::fprintf(stderr, "nudges: %llu\n", static_cast<unsigned long long>(host.wakeup().nudges()));
  if (!answer) return fail_with(command_not_found_text(line.command));
  print_line(answer->text);
  return answer->ok() ? 0 : 1;
}

int run_commands(const Args& args) {
  if (!args.empty()) return usage_error("commands");
  for (const Command& c : all_commands()) {
    print_line(std::string(c.name) + (c.kind == CommandKind::Sync ? " sync" : " async"));
  }
  return 0;
}

}  // namespace wenlo_dev
