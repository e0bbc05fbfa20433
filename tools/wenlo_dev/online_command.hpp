// The online client as wenlo-dev runs it: the process's credential store,
// the engine on the call's runtime, and a browser that follows the
// service's begin page back to the loopback listener.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/scripted_shell.hpp"
#include "online/client/sync_engine.hpp"

namespace wenlo_dev {

struct OnlineLine {
  std::optional<std::string> browser;  // "follow"
  std::optional<std::string> ca_file;  // a further trusted root (test builds)
  std::optional<long> timeout_ms;      // the client's deadline
  std::optional<long> browser_wait_ms;
};

// Reads the online options out of `args` (removing them); false with
// `error` set when one is malformed.
bool take_online_options(std::vector<std::string>& args, OnlineLine& line, std::string& error);

wenlo::online::EngineOptions engine_options(const OnlineLine& line);

// Records what it is asked to open; with `follow`, fetches each page and
// follows its redirect (the service's begin page sends the browser back to
// the loopback listener), as a browser would.
class FollowingOpener : public wenlo::commands::RecordingOpener {
 public:
  FollowingOpener(std::FILE* out, bool follow, wenlo::online::HttpOptions http)
      : RecordingOpener(out), out_(out), follow_(follow), http_(std::move(http)) {}
  ~FollowingOpener() override;
  std::expected<void, std::string> open_url(const std::string& url) override;

 private:
  std::FILE* out_;  // where the browser's steps are written
  bool follow_;
  wenlo::online::HttpOptions http_;
  std::vector<std::thread> browsers_;
};

}  // namespace wenlo_dev
