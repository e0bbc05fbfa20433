// wenlo-webhost: the embedded front-end and the real command table on
// 127.0.0.1, for browser tests and development. Never installed.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <iostream>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "commands/scripted_shell.hpp"
#include "core/store/store.hpp"
#include "core/util/data_folder.hpp"
#include "core/util/random.hpp"
#include "online/client/sync_engine.hpp"
#include "online/secrets/credential_store.hpp"
#include "webhost/options.hpp"
#include "webhost/program_commands.hpp"
#include "webhost/server.hpp"
#include "webhost/test_hooks.hpp"
#include "webhost/virtual_dialogs.hpp"
#include "webhost/virtual_windows.hpp"

namespace {

std::string random_token() {
  std::uint8_t bytes[32];
  wenlo::secure_random_bytes(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (auto b : bytes) hex += {kHex[b >> 4], kHex[b & 15]};
  return hex;
}

int run(const wenlo::webhost::Options& options) {
  namespace fs = std::filesystem;
  if (auto made = wenlo::make_data_folder(options.data_dir); !made) {
    std::cerr << "wenlo-webhost: cannot create " << options.data_dir << ": " << made.error() << "\n";
    return 1;
  }
  if (auto warning = wenlo::data_folder_warning(options.data_dir)) std::cerr << "wenlo-webhost: " << *warning << "\n";
  auto store = wenlo::open_store_file((fs::path(options.data_dir) / "wenlo.db").string());
  if (!store) {
    std::cerr << "wenlo-webhost: cannot open the database: " << store.error().display() << "\n";
    return 1;
  }
  auto registry = wenlo::webhost::program_registry(options.notes);
  if (!registry) {
    std::cerr << "wenlo-webhost: " << registry.error().display() << "\n";
    return 1;
  }
  // The dialogs and the opener outlive the host whose calls use them.
  wenlo::webhost::TestHooks hooks;
  wenlo::webhost::VirtualDialogs dialogs(hooks);
  wenlo::commands::RecordingOpener opener(stderr);
  wenlo::webhost::VirtualWindows windows(stderr);
  wenlo::commands::CommandHost commands(std::move(*registry), std::move(*store), {}, 2, 4, &windows);
  commands.set_shell(&dialogs, &opener);
  // The online client, as the desktop program has it: it reaches whichever
  // service the page signs in to (plain http only on this machine, so tests
  // give it their service double's address), and keeps its tokens in the
  // keyring or in private files under XDG_CONFIG_HOME.
  auto credentials = wenlo::online::credential_store_chosen_on_first_use();
  wenlo::online::SyncEngine engine(commands.runtime().io().get_executor(),
                                   commands.runtime().blocking_pool().get_executor(), *credentials);
  commands.set_online(&engine);
  boost::asio::io_context io;
  wenlo::webhost::Server server(io, commands, hooks, random_token());
  server.set_opener(&opener);
  server.start();
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });
  std::cout << server.identity().launch_url() << std::endl;
  io.run();
  // Nothing of a call runs once the engine goes.
  commands.runtime().stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto options = wenlo::webhost::parse_options(args);
  if (!options) {
    std::cerr << "wenlo-webhost: " << options.error() << "\nusage: wenlo-webhost --data-dir <dir> [--notes]\n";
    return 2;
  }
  return run(*options);
}
