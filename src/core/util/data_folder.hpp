// Where the database lives. Every program uses this rule, so they all share
// one file, and makes the folder through here, so it is the user's alone.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace wenlo {

// Reads one environment variable; null when unset.
using EnvLookup = std::function<const char*(const char*)>;

// "Wenlo" under $XDG_DATA_HOME, else under $HOME/.local/share, else under
// the current folder. Empty variables count as unset, and so does a
// relative XDG_DATA_HOME (the base-directory rules say to ignore one).
// Nothing is created.
std::filesystem::path data_folder(const EnvLookup& env);
std::filesystem::path data_folder();

inline constexpr const char* kDatabaseFileName = "wenlo.db";

// Makes the folder and its missing parents, each mode 0700 whatever the
// umask; an existing folder keeps its mode. The system's words on failure.
std::expected<void, std::string> make_data_folder(const std::filesystem::path& folder);

// The warning to log when other users can reach the folder; none when they
// cannot (or it is not there).
std::optional<std::string> data_folder_warning(const std::filesystem::path& folder);

}  // namespace wenlo
