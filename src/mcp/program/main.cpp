// wenlo-mcp: the MCP server an AI assistant starts. Its standard output
// carries protocol lines only; people read standard error.
#include <csignal>
#include <filesystem>
#include <iostream>

#include "core/log/log.hpp"
#include "core/log/logger.hpp"
#include "core/store/store.hpp"
#include "core/util/data_folder.hpp"
#include "mcp/server.hpp"

int main(int argc, char** argv) {
  using namespace wenlo;
  // A client that closes our output must not end us; the loop goes on.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  log::install_logging(log::Level::Warn, log::Output::Stderr);

  // The database is made by the desktop program; a folder others can read
  // is only warned about.
  std::string path = argc > 1 ? argv[1] : (data_folder() / kDatabaseFileName).string();
  if (auto warning = data_folder_warning(std::filesystem::path(path).parent_path()))
    log::warn(log::target::kMcp, "data folder not private", {{"warning", *warning}});
  auto store = open_store_file(path);
  if (!store) {
    std::string error = store.error().display();
    log::error(log::target::kMcp, "could not open Wenlo's database", {{"path", path}, {"error", error}});
    std::cerr << "Could not open Wenlo's database at " << path << ". Open Wenlo once to create it.\n";
    return 1;
  }
  mcp::McpSession session(store->with_via("assistant"));
  mcp::serve(session, std::cin, std::cout);
  return 0;
}
