/*
 * Chooses the data folder from the environment, creates it closed to other users, and words a
 * warning when an existing one is open to them. Choosing touches no disk; make_data_folder leaves
 * the mode of an existing folder alone, which is why data_folder_warning looks at it separately.
 */
#include "core/util/data_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "core/util/file_io.hpp"

namespace wenlo {

namespace {

const char* non_empty(const EnvLookup& env, const char* name) {
  const char* value = env(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::filesystem::path data_folder(const EnvLookup& env) {
  if (const char* data = non_empty(env, "XDG_DATA_HOME"); data && *data == '/')
    return std::filesystem::path(data) / "Wenlo";
  if (const char* home = non_empty(env, "HOME")) return std::filesystem::path(home) / ".local" / "share" / "Wenlo";
  return std::filesystem::path(".") / "Wenlo";
}

std::filesystem::path data_folder() {
  return data_folder([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

std::expected<void, std::string> make_data_folder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return std::unexpected(os_error_text(ENOTDIR));
  }
  // Only a missing folder is to be made; other errors, such as a parent that may not be searched,
  // are passed on.
  if (errno != ENOENT) return std::unexpected(os_error_text(errno));
  // Parents come first, down from the nearest existing one. The comparison ends the recursion at
  // "/", which is its own parent.
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto parent = make_data_folder(folder.parent_path()); !parent) return parent;
  }
  // mkdir's mode passes through the umask, which may take more or less away.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    if (errno == EEXIST) return {};  // made meanwhile by another: kept as it is
    return std::unexpected(os_error_text(errno));
  }
  if (::chmod(folder.c_str(), 0700) != 0) return std::unexpected(os_error_text(errno));
  return {};
}

std::optional<std::string> data_folder_warning(const std::filesystem::path& folder) {
  struct stat info {};
  // 0077 covers every group and other bit, so 0750 warns and 0700 does not.
  if (::stat(folder.c_str(), &info) != 0 || (info.st_mode & 0077) == 0) return std::nullopt;
  return "Other users of this computer can read Wenlo's data folder " + folder.string() +
         "; chmod 700 it to keep your tasks private.";
}

}  // namespace wenlo
