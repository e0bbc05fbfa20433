// Opens a file with the desktop's default application for its type, through
// GIO with a file: URI: no shell, no program named by us. The launch runs on
// the main loop, whose child watch reaps what it starts.
#pragma once

#include "commands/file_dialogs.hpp"

namespace wenlo::app {

class GioOpener : public commands::Opener {
 public:
  std::expected<void, std::string> open_path(const std::string& absolute_path) override;
  // Only https pages (and plain http on this machine) are handed over.
  std::expected<void, std::string> open_url(const std::string& url) override;
};

}  // namespace wenlo::app
