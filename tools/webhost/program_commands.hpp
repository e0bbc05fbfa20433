// The command table the host serves: the desktop program's, or with --notes
// the sticky-notes program's subset of it.
#pragma once

#include "commands/registry.hpp"

namespace wenlo::webhost {

Result<commands::CommandRegistry> program_registry(bool notes);

}  // namespace wenlo::webhost
