/*
 * Gathers what the assistant code needs to know about the running process: home folder, program
 * path, clock and file layer. A path that cannot be found is left empty rather than reported as an
 * error.
 */
#include "core/integrations/assistant_place.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace wenlo::integrations {

namespace {

std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no figure, hence the fallback size. The found entry points into
  // this buffer, so the path must be built before returning.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return std::filesystem::path(found->pw_dir);
  return std::nullopt;
}

std::optional<std::filesystem::path> running_program() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe;
}

}  // namespace

AssistantPlace AssistantPlace::of_this_program() {
  return AssistantPlace{home_folder(), running_program(), [] { return current_time(); }, &system_files()};
}

}  // namespace wenlo::integrations
