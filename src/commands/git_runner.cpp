/*
 * Runs git as a child process and collects its answer in one blocking call. The program is looked
 * up first, then started with a filtered environment and with its output and error on two pipes.
 * Both pipes are read until they close or the deadline passes, and only then is the exit status
 * collected, which decides whether the caller gets the output text or an error. Calls share
 * nothing but the options, which are only read.
 */
#include "commands/git_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

extern char** environ;

namespace wenlo::commands {
namespace {

// Set before -C, so that no config of the repository can undo them.
constexpr std::array<std::string_view, 6> kGitHardening{
    "-c", "log.showSignature=false", "-c", "core.fsmonitor=false", "-c", "i18n.logOutputEncoding=UTF-8"};

// ENOENT, which is 2 on Linux, gives "No such file or directory (os error 2)".
std::string os_error(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

CoreError could_not_run(std::string_view why) { return CoreError::invalid("Couldn't run git: " + std::string(why)); }

// Valid bytes are copied unchanged; otherwise the text is decoded and encoded again one code point
// at a time, with next_code_point moving pos forward.
std::string lossy_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) append_utf8(out, next_code_point(bytes, pos));
  return out;
}

// The program's path: as given when it names a path, else the first
// executable of that name in an absolute folder of the search path. An
// empty or relative element would name the current folder, which may be
// anyone's.
std::optional<std::string> find_program(const GitRunnerOptions& options) {
  if (options.program.find('/') != std::string::npos) return options.program;
  const char* inherited = std::getenv("PATH");
  std::string_view dirs = options.search_path ? std::string_view(*options.search_path)
                                              : std::string_view(inherited ? inherited : "/usr/bin:/bin");
  // With "/usr/bin:/bin" the first round tries /usr/bin/git, then cuts nine characters and leaves
  // "/bin"; the second round finds no colon, so it is the last.
  while (true) {
    const auto end = dirs.find(':');
    const std::string dir(dirs.substr(0, end));
    const auto candidate = dir + "/" + options.program;
    if (dir.starts_with('/') && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(end + 1);
  }
}

// This process's environment without GIT_*, with prompts off and no
// transport at all: a partial clone missing an object would otherwise fetch
// it, running the ssh command or upload-pack the repository names.
std::vector<std::string> git_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (!std::string_view(*e).starts_with("GIT_")) env.emplace_back(*e);
  }
  // Added after the inherited GIT_ entries are dropped, so each of these names occurs once in the
  // list.
  env.emplace_back("GIT_TERMINAL_PROMPT=0");
  env.emplace_back("GIT_ALLOW_PROTOCOL=none");
  env.emplace_back("GIT_NO_LAZY_FETCH=1");
  return env;
}

// The result points into texts, which must outlive it and stay unchanged until the spawn. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  bool open() {
    int fds[2];
    // Both ends close by themselves when git starts, so the child keeps only the copies made on 1
    // and 2.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  void close_write() {
    ::close(write);
    write = -1;
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct ProcessOutput {
  std::string out;
  std::string err;
  bool timed_out = false;
};

// Reads both pipes together until both close or the deadline passes, so that
// git never waits on a full pipe we are not reading.
ProcessOutput drain(int out_fd, int err_fd, std::chrono::steady_clock::time_point deadline) {
  ProcessOutput result;
  std::array<pollfd, 2> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  char buffer[16384];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    // Rounded down to whole milliseconds: 0.6 ms left counts as zero and ends the read as timed
    // out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      return result;
    }
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const auto got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll skips negative descriptors, and the loop ends once both are negative. The
        // descriptor itself is still closed by its Pipe.
        fds[i].fd = -1;
      }
    }
  }
  return result;
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

Result<std::string> GitRunner::run(const std::string& folder, const std::vector<std::string>& args) const {
  const auto program = find_program(options_);
  if (!program) return fail(could_not_run(os_error(ENOENT)));
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), kGitHardening.begin(), kGitHardening.end());
  argv.insert(argv.end(), {"-C", folder});
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = git_environment();

  Pipe out, err;
  if (!out.open() || !err.open()) return fail(could_not_run(os_error(errno)));
  SpawnActions spawn;
  // git reads end of file at once instead of waiting on this process's input.
  posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&spawn.actions, err.write, 2);
  pid_t pid = 0;
  auto argv_ptrs = pointers(argv);
  auto env_ptrs = pointers(env);
  const int spawned = ::posix_spawn(&pid, program->c_str(), &spawn.actions, nullptr, argv_ptrs.data(), env_ptrs.data());
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) return fail(could_not_run(os_error(spawned)));
  // While this process holds a write end, the pipe never reports end of file, and drain would run
  // to the deadline even after git had exited.
  out.close_write();
  err.close_write();

  const auto output = drain(out.read, err.read, std::chrono::steady_clock::now() + options_.time_limit);
  // Must come before reap, which has no time limit and would otherwise wait for git to finish by
  // itself.
  if (output.timed_out) ::kill(pid, SIGKILL);
  const int status = reap(pid);
  if (output.timed_out) {
    return fail(could_not_run("it took longer than " + std::to_string(options_.time_limit.count()) + " ms"));
  }
  // A git ended by a signal has no exit code and fails here as well.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return fail(CoreError::invalid(std::string(trim_white_space(lossy_utf8(output.err)))));
  }
  return lossy_utf8(output.out);
}

}  // namespace wenlo::commands
