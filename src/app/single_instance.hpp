// One copy of a program per user: the first start holds a lock file and
// listens on a unix socket beside it; a later start finds the lock taken,
// asks the running copy something (the desktop program: to come forward)
// and ends. A request and its reply are one line each.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "core/util/unique_fd.hpp"

namespace wenlo::app {

// Failures are the system's sentence.
struct InstancePaths {
  std::filesystem::path lock;
  std::filesystem::path socket;
};

inline constexpr std::string_view kDesktopInstance = "com.dovetrim.wenlo";

// The files `name`.lock and `name`.sock in `runtime_dir` (the session's XDG_RUNTIME_DIR).
InstancePaths instance_paths(const std::filesystem::path& runtime_dir, std::string_view name = kDesktopInstance);
// XDG_RUNTIME_DIR, else a private folder of the user's under the temporary folder.
std::expected<std::filesystem::path, std::string> session_runtime_dir();

class SingleInstance {
 public:
  // The lock and a listening socket; none when another copy holds the lock.
  static std::expected<std::optional<SingleInstance>, std::string> claim(const InstancePaths& paths);

  // Watch this for readability; then call serve_one.
  int listen_fd() const { return listener_.get(); }
  // Answers one waiting request. True when a process of our own user asked
  // us to come forward; anybody else is hung up on.
  bool serve_one();
  // Answers one waiting request of a process of our own user: `answer` gets
  // the request's line without its newline and gives the reply's, or none
  // to hang up. Anybody else is hung up on.
  using Answerer = std::function<std::optional<std::string>(std::string_view request)>;
  void serve_one(const Answerer& answer);

 private:
  SingleInstance(UniqueFd lock, UniqueFd listener) : lock_(std::move(lock)), listener_(std::move(listener)) {}
  UniqueFd lock_;
  UniqueFd listener_;
};

// Asks the running copy to come forward, retrying while it is still starting
// up (lock taken, socket not yet listening) until `patience` runs out.
std::expected<void, std::string> ask_running_copy(const InstancePaths& paths, std::chrono::milliseconds patience);
// Sends the request's line and answers the reply's, without newlines.
std::expected<std::string, std::string> ask_running_copy(const InstancePaths& paths, std::chrono::milliseconds patience,
                                                         std::string_view request);

}  // namespace wenlo::app
