#include "mcp/database_path.hpp"

#include <cstdlib>
#include <filesystem>

namespace wenlo::mcp {

namespace {

std::filesystem::path data_folder() {
  // An empty or relative XDG_DATA_HOME is invalid by the base-directory rules.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "Wenlo";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "Wenlo";
  return std::filesystem::path(".") / "Wenlo";
}

}  // namespace

std::string database_path() { return (data_folder() / "wenlo.db").string(); }

}  // namespace wenlo::mcp
