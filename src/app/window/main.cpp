// wenlo: the desktop program. Logging first, then one copy per user, the
// display, the database, the command layer, the window and the jobs that run
// beside it.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/companion.hpp"
#include "app/connector_repoint.hpp"
#include "core/util/data_folder.hpp"
#include "app/shell/file_dialogs_gtk.hpp"
#include "app/shell/opener_gio.hpp"
#include "app/single_instance.hpp"
#include "app/store_watch.hpp"
#include "commands/host.hpp"
#include "commands/sync_scheduler.hpp"
#include "core/integrations/assistants.hpp"
#include "core/json/text.hpp"
#include "core/log/logger.hpp"
#include "online/client/sync_engine.hpp"
#include "online/live/live_channel.hpp"
#include "window/automation.hpp"
#include "window/shell.hpp"

namespace wenlo::app {

namespace {

constexpr auto kSecondStartPatience = std::chrono::milliseconds(1500);

// A failure before the window can work is shown, not only logged: the
// program has no console.
int show_failure(const std::string& text) {
  log::error(log::target::kApp, "Wenlo could not start", {{"error", text}});
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                             "Wenlo could not start");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Wenlo");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return 1;
}

Result<Store> open_database() {
  const auto folder = data_folder();
  if (auto made = make_data_folder(folder); !made)
    return std::unexpected(CoreError::invalid("Cannot create " + folder.string() + ": " + made.error()));
  if (auto warning = data_folder_warning(folder))
    log::warn(log::target::kApp, "data folder not private", {{"warning", *warning}});
  const auto path = (folder / kDatabaseFileName).string();
  log::info(log::target::kApp, "opening database", {{"path", path}});
  return open_store_file(path);
}

// Asks the running copy forward, or claims the session for this one.
std::expected<std::optional<SingleInstance>, std::string> claim_session() {
  auto dir = session_runtime_dir();
  if (!dir) return std::unexpected(dir.error());
  const auto paths = instance_paths(*dir);
  auto claimed = SingleInstance::claim(paths);
  if (!claimed || *claimed) return claimed;
  if (auto asked = ask_running_copy(paths, kSecondStartPatience); !asked) return std::unexpected(asked.error());
  return std::optional<SingleInstance>();
}

int run(int argc, char** argv) {
  log::install_logging(log::Level::Info, log::Output::Stdout);
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "Wenlo needs a graphical display and could not open one (is DISPLAY set?).\n";
    return 1;
  }
  auto session = claim_session();
  if (!session) return show_failure("Cannot tell whether Wenlo is already running: " + session.error());
  if (!*session) return 0;  // the running copy came forward

  auto store = open_database();
  if (!store) return show_failure(store.error().display());
  auto registry = commands::CommandRegistry::of(served_commands());
  if (!registry) return show_failure(registry.error().display());
  // The dialogs and the opener outlive the host whose calls use them.
  GtkFileDialogs dialogs;
  GioOpener opener;
  // Notes' windows are opened by commands and made by the shell: both
  // outlive the host whose calls use them.
  sticky::NoteWindows notes;
  commands::CommandHost commands(std::move(*registry), *store, {}, 2, 4, &notes);
  commands.set_shell(&dialogs, &opener);
  // The online client: the keyring (or the private files) chosen once for
  // the process, at the first sign-in; it lives until the runtime has stopped.
  auto credentials = online::credential_store_chosen_on_first_use();
  online::SyncEngine engine(commands.runtime().io().get_executor(), commands.runtime().blocking_pool().get_executor(),
                            *credentials);
  commands.set_online(&engine);

  Shell shell(commands);
  notes.set_host(&shell);
  engine.set_sync_status_listener(
      [&shell](const SyncHealth& health) { shell.emit("sync-status", json::to_text(health)); });
  engine.set_event_sink([&shell](std::string_view name, const std::string& payload) { shell.emit(name, payload); });
  // The scheduler runs until the runtime stops; its clock outlives it.
  auto sync_clock = commands::machine_scheduler_clock();
  commands::SchedulerParts sync_parts;
  sync_parts.engine = &engine;
  sync_parts.store = *store;
  sync_parts.wakeup = &commands.wakeup();
  sync_parts.clock = sync_clock.get();
  commands::spawn_sync_scheduler(commands.runtime().io(), std::move(sync_parts));
  // The live channel follows the session from here until the runtime stops.
  auto live = online::new_live_channel(engine.session_signal());
  commands.set_live(live.get());
  auto live_host = std::make_shared<online::LiveHost>();
  live_host->engine = &engine;
  live_host->store = *store;
  live_host->request_sync = [&engine] { engine.request_sync(); };
  live_host->emit_presence = [&shell](const std::vector<Presence>& members) {
    shell.emit("presence", json::to_text(members));
  };
  online::start_live_once(live, std::move(live_host), commands.runtime().io().get_executor());
  if (!hand_over_to_automation(shell, argc, argv)) shell.present_main_window();
  g_unix_fd_add(
      (*session)->listen_fd(), G_IO_IN,
      +[](int, GIOCondition, gpointer data) -> gboolean {
        auto* parts = static_cast<std::pair<SingleInstance*, Shell*>*>(data);
        if (parts->first->serve_one()) parts->second->present_main_window();
        return G_SOURCE_CONTINUE;
      },
      new std::pair<SingleInstance*, Shell*>(&**session, &shell));

  Store shared = *store;
  commands.runtime().spawn_blocking([shared] { sweep_recurrences(shared); });
  StoreWatcher watcher(commands.runtime(), shared, [&shell, &commands] {
    log::debug(log::target::kApp, "the database changed under us");
    shell.emit("store-changed", "null");
    commands::nudge_sync(commands.wakeup());
  });
  watcher.start();
  commands.runtime().spawn_blocking([&shell] {
    auto repointed = repoint_connectors_task(integrations::AssistantPlace::of_this_program(),
                                             integrations::is_installed_build());
    if (repointed) shell.emit_while_main(kConnectorsRepointed, *repointed);
  });
  start_notes_program(own_program_dir());

  gtk_main();
  // The runtime's threads call into the watcher and the shell: stop them first.
  commands.runtime().stop();
  return 0;
}

}  // namespace

}  // namespace wenlo::app

int main(int argc, char** argv) { return wenlo::app::run(argc, argv); }
