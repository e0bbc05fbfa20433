// wenlo-dev store subcommands that file and change tasks.
#pragma once

#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

// seed <db> [--tasks N]
int store_seed(const Args& args);
// create-issue <db> <team-id> <title> [<description>]
int store_create_issue(const Args& args);
// update-issue <db> <issue-id> <patch-json>
int store_update_issue(const Args& args);

}  // namespace wenlo_dev
