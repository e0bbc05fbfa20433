/*
 * Looks for the notes program in the given folder and starts it through a double fork, waiting
 * only for the middle process. That process's exit status carries the spawn error back, so a
 * failed start can be logged with its cause.
 */
#include "app/companion.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>
#include <string>

#include "core/log/log.hpp"

extern char** environ;

namespace wenlo::app {

namespace {

// The program runs on as an orphan: a short-lived middle process starts it
// and exits at once, so we never have a child to reap.
std::expected<void, std::string> spawn_detached(const std::filesystem::path& path) {
  // Built before the fork, so the child need not allocate memory.
  const std::string file = path.string();
  pid_t middle = ::fork();
  if (middle < 0) return std::unexpected(std::string("fork: ") + std::strerror(errno));
  if (middle == 0) {
    ::setsid();
    char* argv[] = {const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    // The error number travels in the exit status: ENOENT, 2, leaves as 102 and is turned back
    // into 2 below. The mask keeps the status under 164, within its eight bits.
    int rc = ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ);
    ::_exit(rc == 0 ? 0 : 100 + (rc & 63));
  }
  int status = 0;
  // A signal can interrupt the wait, which is then simply repeated.
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  int code = WIFEXITED(status) ? WEXITSTATUS(status) - 100 : 0;
  return std::unexpected(file + ": " + (code > 0 ? std::strerror(code) : "could not be started"));
}

}  // namespace

void start_notes_program(const std::filesystem::path& program_dir) {
  const auto path = program_dir / kNotesProgram;
  std::error_code ec;
  // With an empty folder the bare name would be looked up in the current folder.
  if (program_dir.empty() || !std::filesystem::is_regular_file(path, ec)) {
    log::error(log::target::kApp, "no notes process in this build \u2014 the hotkey will not work",
               {{"error", path.string() + ": no such file"}});
    return;
  }
  if (auto started = spawn_detached(path); !started) {
    log::error(log::target::kApp, "could not start the notes process", {{"error", started.error()}});
    return;
  }
  log::info(log::target::kApp, "notes process started");
}

std::filesystem::path own_program_dir() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

}  // namespace wenlo::app
