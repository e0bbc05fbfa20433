// Running registered commands from the shell through the programs' own
// dispatcher, frame and pools.
#include <cstdio>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "commands/scripted_shell.hpp"
#include "commands/sticky_windows.hpp"
#include "core/base/timestamp.hpp"
#include "core/log/logger.hpp"
#include "core/store/store.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

namespace {

using namespace wenlo::commands;

constexpr const char* kCallUsage =
    "call <db> <command> [<json-args> | @<file>] [--now <timestamp>] [--home <dir>] [--exe <path>] "
    "[--dialog <path|cancel|lost>]...";

struct CallLine {
  std::string db;
  std::string command;
  std::string args = "{}";
  wenlo::Clock clock;
  std::optional<std::string> home;
  std::optional<std::string> exe;
  std::vector<std::string> dialogs;  // answers to the command's dialogs, in order
};

// The words in any order around the `--now` option; false when they do not fit.
bool read_call_line(const Args& args, CallLine& line, std::string& error) {
  Args words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--now" && args[i] != "--home" && args[i] != "--exe" && args[i] != "--dialog") {
      words.push_back(args[i]);
      continue;
    }
    if (i + 1 == args.size()) return false;
    if (args[i] == "--dialog") {
      line.dialogs.push_back(args[++i]);
      continue;
    }
    if (args[i] != "--now") {
      (args[i] == "--home" ? line.home : line.exe) = args[i + 1];
      ++i;
      continue;
    }
    ++i;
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

// No windows here: the page a note's window would load goes to standard error.
class PrintedStickyWindows : public StickyWindows {
 public:
  std::expected<void, std::string> open_sticky_window(const wenlo::Sticky& sticky) override {
    std::fprintf(stderr, "window: %s\n", sticky_page(sticky).c_str());
    return {};
  }
};

// What the command asked of the dialogs, for the caller to check.
void print_dialog_requests(const ScriptedDialogs& dialogs) {
  for (const DialogRequest& r : dialogs.requests()) {
    switch (r.kind) {
      case DialogRequest::Kind::OpenFile: {
        std::string filter;
        if (r.filter) {
          filter = " " + r.filter->name + ":";
          for (const auto& extension : r.filter->extensions) filter += " " + extension;
        }
        std::fprintf(stderr, "dialog: open-file%s\n", filter.c_str());
        break;
      }
      case DialogRequest::Kind::SaveFile:
        std::fprintf(stderr, "dialog: save-file %s\n", r.suggested_name.c_str());
        break;
      case DialogRequest::Kind::PickFolder:
        std::fprintf(stderr, "dialog: pick-folder\n");
        break;
    }
  }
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
  wenlo::integrations::AssistantPlace place = wenlo::integrations::AssistantPlace::of_this_program();
  if (line.clock) place.clock = line.clock;
  if (line.home) place.home = *line.home;
  if (line.exe) place.exe = *line.exe;
  PrintedStickyWindows windows;
  CommandHost host(std::move(*registry), std::move(*store), std::move(line.clock), 2, 4, &windows);
  host.set_assistant_place(std::move(place));
  ScriptedDialogs dialogs(line.dialogs);
  RecordingOpener opener(stderr);
  host.set_shell(&dialogs, &opener);
  auto answer = host.call(line.command, line.args);
  print_dialog_requests(dialogs);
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
