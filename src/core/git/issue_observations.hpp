// Where a project's board and its repository's branches disagree: started
// work with nothing to show, branches for work not marked started, finished
// work whose branch never landed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/messages/results_planning.hpp"
#include "core/messages/results_tools.hpp"
#include "core/model/enums.hpp"
#include "core/model/issue.hpp"

namespace wenlo {

// Started work counts as stalled after a week without a change.
inline constexpr std::int64_t kStalledSeconds = 7 * 86'400;

// `kinds`: column id to its kind; `references`: task id to "<KEY>-<number>".
// At most one observation per task, in the tasks' order.
std::vector<Observation> issue_observations(const std::vector<Issue>& issues,
                                            const std::map<std::string, StateKind>& kinds,
                                            const std::vector<BranchLink>& links,
                                            const std::map<std::string, std::string>& references, Timestamp now);

}  // namespace wenlo
