// wenlo-stickies: the process the sticky notes live in. No window at start;
// the global hot-key (or `wenlo-stickies --summon`) brings the notes; one
// copy per user; it runs until it is ended from outside, whatever windows
// come and go.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "app/single_instance.hpp"
#include "app/sticky_gtk/note_windows.hpp"
#include "app/store_watch.hpp"
#include "commands/host.hpp"
#include "commands/sticky_program.hpp"
#include "core/base/try.hpp"
#include "core/log/logger.hpp"
#include "core/util/data_folder.hpp"
#include "program/requests.hpp"
#include "stickies/summon.hpp"
#include "stickies/x11/x11_hotkey.hpp"
#include "window/shell.hpp"

namespace wenlo::stickies {

namespace {

// Bounds how long `--summon` waits for the running copy to answer before it gives up and returns
// 1.
constexpr auto kAskPatience = std::chrono::milliseconds(1500);

// Summoning's view of the notes' windows.
class ShownNotes : public NoteShelf {
 public:
  // The summon's worker thread calls these, not GTK's; they pass straight through without a lock,
  // so NoteShelf's any-thread promise rests on NoteWindows.
  explicit ShownNotes(sticky::NoteWindows& notes) : notes_(notes) {}
  bool any_note_showing() override { return notes_.any_note_showing(); }
  std::expected<void, std::string> open(const Sticky& sticky) override { return notes_.open_sticky_window(sticky); }

 private:
  sticky::NoteWindows& notes_;
};

// The folder has to exist before the store file can be opened in it. Failing to make it ends the
// start, while a warning about its privacy is only logged. The path comes back with the store so
// that the caller can log it.
Result<std::pair<Store, std::string>> open_database() {
  const auto folder = data_folder();
  if (auto made = make_data_folder(folder); !made)
    return std::unexpected(CoreError::invalid("Cannot create " + folder.string() + ": " + made.error()));
  if (auto warning = data_folder_warning(folder))
    log::warn(log::target::kStickies, "data folder not private", {{"warning", *warning}});
  const auto path = (folder / kDatabaseFileName).string();
  Store store = TRY(open_store_file(path));
  return std::pair{std::move(store), path};
}

// The `--summon` call and the normal start both take their paths from here, so the one reaches the
// socket on which the other listens.
std::expected<app::InstancePaths, std::string> own_instance_paths() {
  auto dir = app::session_runtime_dir();
  if (!dir) return std::unexpected(dir.error());
  return app::instance_paths(*dir, kNotesInstance);
}

// `wenlo-stickies --summon`: the running copy summons.
int ask_to_summon() {
  auto paths = own_instance_paths();
  // A failure to find the paths is folded into the same result as a failure to ask, so one check
  // below covers both.
  auto asked = paths ? app::ask_running_copy(*paths, kAskPatience, kSummonRequest)
                     : std::expected<std::string, std::string>(std::unexpected(paths.error()));
  // Only the exact "ok" that answer_request returns after summoning counts; other text ends in "it
  // did not answer", and an error prints its own words.
  if (asked && *asked == "ok") return 0;
  std::cerr << "wenlo-stickies: the notes program is not running ("
            << (asked ? "it did not answer" : asked.error()) << ")\n";
  return 1;
}

// Returns the exit status along with logging, so that run can leave with `return fail(...)`.
int fail(std::string_view what, const std::string& error) {
  log::error(log::target::kStickies, what, {{"error", error}});
  return 1;
}

// The order matters: the claim on the single instance comes before GTK and the database, so a
// second copy leaves without touching either.
int run(int argc, char** argv) {
  log::install_logging(log::Level::Info, log::Output::Stdout);
  // Decided before the claim, so that a copy which only asks never becomes the running one.
  if (argc > 1 && std::string_view(argv[1]) == "--summon") return ask_to_summon();

  auto paths = own_instance_paths();
  if (!paths) return fail("cannot tell whether the notes are already running", paths.error());
  auto claimed = app::SingleInstance::claim(*paths);
  if (!claimed) return fail("cannot tell whether the notes are already running", claimed.error());
  // Two levels: an error above means the question could not be settled, while an empty value here
  // means another copy holds the claim, which is a normal exit with 0.
  if (!*claimed) {
    log::info(log::target::kStickies, "the notes are already running; this copy leaves");
    return 0;
  }
  app::SingleInstance& instance = **claimed;

  // Has to precede gtk_init_check, which opens the display and thereby settles the backend; the X
  // window ids in the request code exist only under X11.
  gdk_set_allowed_backends("x11");
  g_set_prgname("wenlo-stickies");
  g_set_application_name("Wenlo Stickies");
  if (!gtk_init_check(&argc, &argv)) return fail("the notes need an X display", "cannot open the display");

  auto opened = open_database();
  if (!opened) return fail("the notes could not open the database", opened.error().display());
  auto& [store, path] = *opened;
  log::info(log::target::kStickies, "notes are open for business", {{"path", path}});

  auto registry = commands::sticky_program_registry();
  if (!registry) return fail("the notes' commands are not all there", registry.error().display());
  sticky::NoteWindows notes;
  // The notes, the commands and the shell refer to one another in a ring: the commands take the
  // notes, the shell takes the commands, and set_host closes the ring once the shell exists.
  commands::CommandHost commands(std::move(*registry), store, {}, 2, 4, &notes);
  app::Shell shell(commands, app::Shell::LastWindow::KeepsRunning);
  notes.set_host(&shell);
  shell.start_note_process();

  ShownNotes shown(notes);
  Summoner summoner(store, shown);
  // Shared by the hot-key and the socket. It only queues the work, so GTK's thread waits neither
  // for the store nor for a summon already running. Both captures are references to locals of run,
  // which is why the runtime is stopped before run returns.
  auto summon = [&commands, &summoner] { commands.runtime().spawn_blocking([&summoner] { summoner.summon(); }); };
  // A refused grab is logged and the program carries on, since `--summon` still reaches it through
  // the socket.
  auto hotkey = X11Hotkey::grab(summon);
  if (!hotkey)
    log::error(log::target::kStickies, "the stickies hotkey is already taken by another app",
               {{"error", hotkey.error()}, {"shortcut", "CmdOrCtrl+Shift+F"}});

  // Other programs' commits reach the notes; our own never move the version.
  app::StoreWatcher relay(commands.runtime(), store, [&shell] { shell.emit("store-changed", "null"); });
  relay.start();

  // GLib hands a C callback a single pointer, so what it needs is bundled here. The bundle is a
  // local of run and outlives gtk_main, which dispatches the callback.
  struct Served {
    app::SingleInstance& instance;
    std::function<void()> summon;
    app::Shell& shell;
    sticky::NoteWindows& notes;
  } served{instance, summon, shell, notes};
  // Watching the socket on the main loop puts answer_request on GTK's thread, as it requires;
  // G_SOURCE_CONTINUE keeps the watch for the next request.
  g_unix_fd_add(
      instance.listen_fd(), G_IO_IN,
      +[](int, GIOCondition, gpointer data) -> gboolean {
        auto* s = static_cast<Served*>(data);
        s->instance.serve_one(
            [s](std::string_view request) { return answer_request(request, s->summon, s->shell, s->notes); });
        return G_SOURCE_CONTINUE;
      },
      &served);
  // Ended from outside: a clean stop, so the database is closed properly.
  for (int signal : {SIGTERM, SIGINT})
    g_unix_signal_add(signal, +[](gpointer) -> gboolean {
      // GLib runs this from the main loop and not inside the signal handler itself, so calling
      // into GTK is allowed; gtk_main then returns and the shutdown below it runs.
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, nullptr);

  gtk_main();
  // The runtime's threads call into the relay, the summoner and the shell: stop them first.
  commands.runtime().stop();
  return 0;
}

}  // namespace

}  // namespace wenlo::stickies

int main(int argc, char** argv) { return wenlo::stickies::run(argc, argv); }
