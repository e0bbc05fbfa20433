// wenlo: the desktop program. Logging first, then one copy per user, the
// display, the database, the command layer, the window and the jobs that run
// beside it.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/companion.hpp"
#include "app/connector_repoint.hpp"
#include "app/data_folder.hpp"
#include "app/shell/file_dialogs_gtk.hpp"
#include "app/shell/opener_gio.hpp"
#include "app/single_instance.hpp"
#include "app/store_watch.hpp"
#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "core/integrations/assistants.hpp"
#include "core/log/logger.hpp"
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
  const auto folder = app_data_dir();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(CoreError::invalid("Cannot create " + folder.string() + ": " + ec.message()));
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
  auto registry = commands::CommandRegistry::of(commands::all_commands());
  if (!registry) return show_failure(registry.error().display());
  // The dialogs and the opener outlive the host whose calls use them.
  GtkFileDialogs dialogs;
  GioOpener opener;
  commands::CommandHost commands(std::move(*registry), *store);
  commands.set_shell(&dialogs, &opener);

  Shell shell(commands);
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
