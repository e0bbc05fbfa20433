// Running registered commands from the shell through the programs' own
// dispatcher, frame and pools.
#include <cstdio>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "commands/scripted_shell.hpp"
#include "commands/sticky_windows.hpp"
#include "core/base/timestamp.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include "core/log/logger.hpp"
#include "core/store/store.hpp"
#include "online/secrets/credential_store.hpp"
#include "wenlo_dev/commands.hpp"
#include "wenlo_dev/online_command.hpp"

namespace wenlo_dev {

namespace {

using namespace wenlo::commands;

constexpr const char* kCallUsage =
    "call <db> <command> [<json-args> | @<file>] [--now <timestamp>] [--home <dir>] [--exe <path>] "
    "[--dialog <path|cancel|lost>]... [--browser follow] [--ca <file>] [--timeout-ms N] [--browser-wait-ms N]";

// An empty `clock` means no `--now` was given, and run_call tests for that before it replaces the
// place's clock. `args` starts as an empty object, so a command without arguments needs two words
// only.
struct CallLine {
  std::string db;
  std::string command;
  std::string args = "{}";
  wenlo::Clock clock;
  std::optional<std::string> home;
  std::optional<std::string> exe;
  std::vector<std::string> dialogs;  // answers to the command's dialogs, in order
  OnlineLine online;
};

// The words in any order around the `--now` option; false when they do not fit.
bool read_call_line(Args args, CallLine& line, std::string& error) {
  if (!take_online_options(args, line.online, error)) return false;
  Args words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--now" && args[i] != "--home" && args[i] != "--exe" && args[i] != "--dialog") {
      // Any word that is none of the four options lands here, a mistyped option too, and then
      // counts towards the limit of three words below.
      words.push_back(args[i]);
      continue;
    }
    // An option in last place has no value. Returning without setting `error` makes run_call
    // answer the usage instead of a failure line.
    if (i + 1 == args.size()) return false;
    // `--dialog` adds one answer each time it is given, while a repeated `--now`, `--home` or
    // `--exe` replaces the earlier value.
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
    // The comma expression stores the text first and then yields false. With `error` filled,
    // run_call shows this sentence rather than the usage.
    if (!at) return error = "--now: " + at.error(), false;
    line.clock = wenlo::fixed_clock(*at);
  }
  if (words.size() < 2 || words.size() > 3) return false;
  line.db = words[0];
  line.command = words[1];
  if (words.size() == 3) line.args = words[2];
  // Long arguments (an export's text, Base64 bytes) come from a file.
  if (line.args.starts_with('@')) {
    // For `@big.json` the path opened is `big.json`. Binary mode keeps line endings as they are in
    // the file. The stream is open before `args`, which held the path, is overwritten with the
    // contents.
    std::ifstream in(line.args.substr(1), std::ios::binary);
    if (!in) return error = "cannot read " + line.args.substr(1), false;
    line.args.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return true;
}

// No windows here: the page a note's window would load goes to the notes.
class PrintedStickyWindows : public StickyWindows {
 public:
  // `notes` is borrowed: the class writes to it and does not close it, so the stream has to
  // outlive the windows.
  explicit PrintedStickyWindows(std::FILE* notes) : notes_(notes) {}
  std::expected<void, std::string> open_sticky_window(const wenlo::Sticky& sticky) override {
    std::fprintf(notes_, "window: %s\n", sticky_page(sticky).c_str());
    return {};
  }
  void dismiss_stickies_if_unfocused() override { std::fprintf(notes_, "windows: asked to stand down\n"); }
  void close_sticky_by_label(std::string_view label) override {
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
    std::fprintf(notes_, "window closed: %.*s\n", static_cast<int>(label.size()), label.data());
  }
  std::vector<wenlo::StickyGeometry> visible_sticky_frames() override { return {}; }

 private:
  std::FILE* notes_;
};

// What the command asked of the dialogs, for the caller to check.
void print_dialog_requests(const ScriptedDialogs& dialogs, std::FILE* notes) {
  for (const DialogRequest& r : dialogs.requests()) {
    switch (r.kind) {
      case DialogRequest::Kind::OpenFile: {
        std::string filter;
        // A filter named Images with the extensions png and jpg gives `dialog: open-file Images:
        // png jpg`; without a filter the line ends after `open-file`.
        if (r.filter) {
          filter = " " + r.filter->name + ":";
          for (const auto& extension : r.filter->extensions) filter += " " + extension;
        }
        std::fprintf(notes, "dialog: open-file%s\n", filter.c_str());
        break;
      }
      case DialogRequest::Kind::SaveFile:
        std::fprintf(notes, "dialog: save-file %s\n", r.suggested_name.c_str());
        break;
      case DialogRequest::Kind::PickFolder:
        std::fprintf(notes, "dialog: pick-folder\n");
        break;
    }
  }
}

}  // namespace

Outcome run_call(const Args& args) { return run_call(args, stderr); }

Outcome run_call(const Args& args, std::FILE* notes) {
  CallLine line;
  std::string error;
  // An empty `error` stands for words that do not fit, a filled one for a value or file that could
  // not be read.
  if (!read_call_line(args, line, error)) return error.empty() ? usage_error(kCallUsage) : fail_with(error);
  wenlo::log::install_logging(wenlo::log::Level::Warn);
  auto store = TRY(wenlo::open_store_file(line.db));
  auto registry = TRY(CommandRegistry::of(all_commands()));
  wenlo::integrations::AssistantPlace place = wenlo::integrations::AssistantPlace::of_this_program();
  // The place takes its copy of the clock here, before the host's constructor moves `line.clock`
  // away. Setting the place up after the host would find a moved-from clock.
  if (line.clock) place.clock = line.clock;
  if (line.home) place.home = *line.home;
  if (line.exe) place.exe = *line.exe;
  // Declared before the host, which is given its address, so that it is destroyed after the host.
  PrintedStickyWindows windows(notes);
  CommandHost host(std::move(registry), std::move(store), std::move(line.clock), 2, 4, &windows);
  host.set_assistant_place(std::move(place));
  ScriptedDialogs dialogs(line.dialogs);
  auto options = engine_options(line.online);
  FollowingOpener opener(notes, line.online.browser.has_value(), options.http);
  host.set_shell(&dialogs, &opener);
  auto credentials = wenlo::online::credential_store_chosen_on_first_use();
  // The engine runs on the executors of the host's runtime, so the host has to exist first and go
  // last; the order of these locals gives both. The opener above shares the same `options.http`.
  wenlo::online::SyncEngine engine(host.runtime().io().get_executor(), host.runtime().blocking_pool().get_executor(),
                                   *credentials, options);
  engine.set_sync_status_listener([notes](const wenlo::SyncHealth& health) {
    std::fprintf(notes, "event: sync-status %s\n", wenlo::json::to_text(health).c_str());
  });
  engine.set_event_sink([](std::string_view name, const std::string& payload) {
    std::fprintf(stderr, "event: %.*s %s\n", static_cast<int>(name.size()), name.data(), payload.c_str());
  });
  host.set_online(&engine);
  auto answer = host.call(line.command, line.args);
  // Nothing of the call runs once the engine goes.
  host.runtime().stop();
  // The signal, the dialog requests and the nudge count are read after the stop, when the call's
  // work can no longer add to them.
  if (engine.session_signal().take()) std::fprintf(notes, "event: session-changed\n");
  print_dialog_requests(dialogs, notes);
  std::fprintf(notes, "nudges: %llu\n", static_cast<unsigned long long>(host.wakeup().nudges()));
  // Failures are answered only after the notes are written, so a refused command still shows which
  // dialogs it asked for. No answer at all means the name is not registered; an answer that is not
  // ok carries its own text.
  if (!answer) return fail_with(command_not_found_text(line.command));
  if (!answer->ok()) return fail_with(answer->text);
  return Lines{answer->text};
}

Outcome run_commands(const Args& args) {
  if (!args.empty()) return usage_error("commands");
  Lines lines;
  for (const Command& c : all_commands()) {
    std::string line = std::string(c.name) + (c.kind == CommandKind::Sync ? " sync" : " async");
    // An async command with a required `id` and an optional `name` is listed as its own name
    // followed by `async id name?`.
    for (const auto& key : argument_keys(c)) line += " " + key.name + (key.required ? "" : "?");
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace wenlo_dev
