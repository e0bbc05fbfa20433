// Where the database lives. The desktop program, the notes program and the
// MCP server all use this rule, so they share one file.
#pragma once

#include <filesystem>
#include <functional>

namespace wenlo::app {

// Reads one environment variable; null when unset.
using EnvLookup = std::function<const char*(const char*)>;

// "Wenlo" under $XDG_DATA_HOME, else under $HOME/.local/share, else under
// the current folder. Empty variables count as unset. Nothing is created.
std::filesystem::path app_data_dir(const EnvLookup& env);
std::filesystem::path app_data_dir();

inline constexpr const char* kDatabaseFileName = "wenlo.db";

}  // namespace wenlo::app
