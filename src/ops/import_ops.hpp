// Filing the rows of another tracker's export as tasks of one team.
#pragma once

#include <cstdint>

#include "core/base/core_error.hpp"
#include "core/messages/args.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// Reads `args.text` as the preview did and files its rows, the acting user
// as creator. Everything that can be checked is checked before anything is
// written: the team belongs to the workspace, it has an unstarted column, and
// every column of the status map is the team's. A failure after some tasks
// were filed says how many, so that a second try can leave them out.
Result<std::uint64_t> apply_tracker_import(OpsContext& ctx, const ApplyImportArgs& args);

}  // namespace wenlo
