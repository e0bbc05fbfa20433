// A team's figures (burndown, pace, cycle time, workload) and the
// observations that hold a project's tasks against its git branches. Pure:
// everything works on what the store loaded, against one reading of now.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/messages/results_planning.hpp"
#include "core/messages/results_tools.hpp"
#include "core/model/activity.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

using StateKinds = std::map<std::string, StateKind>;

// The kind of column a task entered, and when.
struct StateEntry {
  Timestamp at;
  StateKind kind = StateKind::Backlog;
};

// Task id to the columns it entered, oldest first.
using TaskStateHistory = std::unordered_map<std::string, std::vector<StateEntry>>;

// Column moves only; a move is matched to a column by name first, then by id
// (older rows name a column by id), and dropped when neither is known.
TaskStateHistory task_state_history(std::span<const Activity> activities, std::span<const WorkflowState> columns);

// Longer than this the chart is refused rather than drawn: a cycle ending in
// a far year would otherwise have millions of days.
inline constexpr std::int64_t kMaxBurndownDays = 3660;

// The cycle's day-by-day chart over its tasks (those of `tasks` in `cycle`,
// archived ones included); none when it would have more than
// kMaxBurndownDays days or a day the timestamp range cannot hold.
std::optional<Burndown> burndown_points(std::span<const Issue> tasks, const Cycle& cycle,
                                        const TaskStateHistory& history, const Timestamp& now);

// The cycle whose burndown is shown: the first running at now in load order,
// else the one that ended last (the last such in load order); none without
// cycles. Shown by cycle_display_name.
const Cycle* chosen_cycle(std::span<const Cycle> cycles, const Timestamp& now);

// One entry per cycle in load order, with its done count.
Pace velocity_summary(std::span<const Cycle> cycles, const std::map<std::string, std::uint64_t>& done_counts,
                      const Timestamp& now);

CycleTime cycle_time_stats(const TaskStateHistory& history, const Timestamp& now);

// `sorted` ascending; linear between the two nearest ranks.
double percentile(std::span<const double> sorted, double q);

Workload workload_summary(std::span<const Issue> tasks, const StateKinds& kinds, const Timestamp& now);

// `references`: task id to "<KEY>-<number>".
std::vector<Observation> issue_observations(std::span<const Issue> tasks, const StateKinds& kinds,
                                            std::span<const BranchLink> links,
                                            const std::map<std::string, std::string>& references,
                                            const Timestamp& now);

}  // namespace wenlo
