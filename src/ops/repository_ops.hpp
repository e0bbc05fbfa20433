// What the repository panels and the branch name need from the store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// The branch name proposed for a task, with the acting user's display name as
// its person part ("you/eng-142-..." on a machine never signed in).
Result<std::string> branch_name_for_issue(OpsContext& ctx, std::string_view issue_id);

// The keys of the workspace's teams, ordered by key then id: the order in
// which references are looked for.
Result<std::vector<std::string>> workspace_team_keys(OpsContext& ctx, std::string_view workspace_id);

}  // namespace wenlo
