// Runs git for the repository commands: an argument list, never a shell, on
// the calling (blocking) thread, with a time limit. git takes no orders from
// the repository or the environment: signature checks and fsmonitor hooks
// (which a repository's config could point at any program) are switched off,
// inherited GIT_* variables are dropped, no transport may run (a partial
// clone's lazy fetch would run the repository's ssh command), it never
// prompts, and it is looked up in absolute folders only.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/base/core_error.hpp"

namespace wenlo::commands {

struct GitRunnerOptions {
  std::string program = "git";
  // Where to look for the program (a PATH-like list); none for this
  // process's PATH.
  std::optional<std::string> search_path;
  std::chrono::milliseconds time_limit{std::chrono::seconds(30)};
};

class GitRunner {
 public:
  explicit GitRunner(GitRunnerOptions options = {}) : options_(std::move(options)) {}

  // git's standard output (invalid UTF-8 replaced) for `git -C folder args…`.
  // Fails "invalid" with "Couldn't run git: <error>" when git cannot be
  // started or runs past the time limit, and with git's standard error,
  // trimmed, when it exits unsuccessfully.
  Result<std::string> run(const std::string& folder, const std::vector<std::string>& args) const;

 private:
  GitRunnerOptions options_;
};

}  // namespace wenlo::commands
