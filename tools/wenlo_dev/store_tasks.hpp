// wenlo-dev store subcommands that file and change tasks, and the local user
// they act as.
#pragma once

#include <string>

#include "core/base/core_error.hpp"
#include "core/store/store.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

// The local user the programs act as, made ("You") when there is none yet.
wenlo::Result<std::string> acting_user(const wenlo::Store& store);

// seed <db> [--tasks N]
Outcome store_seed(const Args& args);
// create-issue <db> <team-id> <title> [<description>]
Outcome store_create_issue(const Args& args);
// update-issue <db> <issue-id> <patch-json>
Outcome store_update_issue(const Args& args);
// sweep <db> [--now <timestamp>]
Outcome store_sweep(const Args& args);
// import <db> <team-id> <preview-json-file>
Outcome store_import(const Args& args);

}  // namespace wenlo_dev
