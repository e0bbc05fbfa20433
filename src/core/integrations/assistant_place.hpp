// Where the assistants' files are for one program: the home folder they lie
// under, the running program's own path (the MCP server sits beside it), the
// clock that stamps backups, and the file layer every read and write goes
// through. Programs fill it from their environment; tests pass their own.
#pragma once

#include <filesystem>
#include <optional>

#include "core/base/clock.hpp"
#include "core/integrations/file_layer.hpp"

namespace wenlo::integrations {

struct AssistantPlace {
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> exe;
  Clock clock;
  const FileLayer* files = &system_files();

  // `$HOME`, else the password database's home; `/proc/self/exe`; the system clock.
  static AssistantPlace of_this_program();
};

}  // namespace wenlo::integrations
