/*
 * Computes a team's figures and branch observations from records already in memory.
 * task_state_history turns raw activities into sorted column moves per task, and both
 * burndown_points and cycle_time_stats depend on that order. The remaining functions work straight
 * from tasks, cycles, column kinds or branch links. Time differences go through nanos_between, and
 * `now` is passed in, so equal inputs give equal figures. Several lookups hold views or pointers
 * into the caller's spans, which must stay alive and unchanged during the call.
 */
#include "core/insights/insights.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>


namespace wenlo {

namespace {

constexpr std::int64_t kDaySeconds = 86'400;
constexpr __int128 kNanosPerSecond = 1'000'000'000;

// Signed, negative when `to` is earlier. It needs 128 bits because 64-bit nanoseconds span only
// about 292 years, less than two far-apart timestamps can differ by.
__int128 nanos_between(const Timestamp& from, const Timestamp& to) {
  return (static_cast<__int128>(to.seconds()) - from.seconds()) * kNanosPerSecond +
         (static_cast<__int128>(to.nanos()) - from.nanos());
}

// Floor division, for times before the cycle's start.
__int128 floor_div(__int128 a, __int128 b) {
  // Division truncates towards zero, so one nanosecond before the start would give day 0; the
  // remainder and the differing signs lower it to -1.
  __int128 q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The first day of the chart whose end lies after `t`: every day from it on
// sees what happened at `t`. Days before the start clamp to day 0.
std::int64_t first_day_after(const Timestamp& start, const Timestamp& t, std::int64_t past_last) {
  // A moment 36 hours after the start gives day 1, and so does one exactly 24 hours after it.
  // Anything beyond the chart becomes past_last, which makes an empty span in add_span.
  __int128 d = floor_div(nanos_between(start, t), kDaySeconds * kNanosPerSecond);
  return static_cast<std::int64_t>(std::clamp<__int128>(d, 0, past_last));
}

bool in_cycle(const Issue& task, const Cycle& cycle) { return task.cycle_id && *task.cycle_id == cycle.id; }

// One more on days [from, to), as steps of a running sum.
void add_span(std::vector<std::int64_t>& steps, std::int64_t from, std::int64_t to) {
  // An empty span adds nothing, so a task completed and moved on within the same day is not
  // counted as done on that day.
  if (from >= to) return;
  // For the span [3, 5) this puts +1 at 3 and -1 at 5, and the running sum is one higher on days 3
  // and 4. `to` may equal the number of days, so `steps` needs one slot more than that.
  ++steps[static_cast<std::size_t>(from)];
  --steps[static_cast<std::size_t>(to)];
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::int64_t whole_days_since(const Timestamp& then, const Timestamp& now) {
  // An update dated after now counts as 0 days rather than a negative number. Part days are
  // dropped: 47 hours is 1 day.
  __int128 seconds = std::max<__int128>(0, nanos_between(then, now) / kNanosPerSecond);
  return static_cast<std::int64_t>(seconds / kDaySeconds);
}

bool untouched_for_a_week(const Timestamp& updated, const Timestamp& now) {
  return nanos_between(updated, now) / kNanosPerSecond >= 7 * kDaySeconds;
}

}  // namespace

// ------------------------------------------------------------- history

TaskStateHistory task_state_history(std::span<const Activity> activities, std::span<const WorkflowState> columns) {
  std::unordered_map<std::string_view, StateKind> by_name;
  std::unordered_map<std::string_view, StateKind> by_id;
  for (const WorkflowState& c : columns) {
    // When two columns share a name, the first in `columns` decides the kind. The keys are views
    // into `columns`.
    by_name.try_emplace(c.name, c.kind);
    by_id.try_emplace(c.id, c.kind);
  }
  auto kind_of = [&](std::string_view to) -> std::optional<StateKind> {
    if (auto named = by_name.find(to); named != by_name.end()) return named->second;
    if (auto by = by_id.find(to); by != by_id.end()) return by->second;
    return std::nullopt;
  };
  TaskStateHistory history;
  for (const Activity& a : activities) {
    const auto* moved = std::get_if<activity::StateChanged>(&a.kind);
    if (!moved) continue;
    auto kind = kind_of(moved->to);
    if (!kind) continue;
    history[a.issue_id].push_back(StateEntry{a.created_at, *kind});
  }
  for (auto& [id, entries] : history)
    std::ranges::stable_sort(entries, {}, &StateEntry::at);
  return history;
}

// ------------------------------------------------------------ burndown

std::optional<Burndown> burndown_points(std::span<const Issue> tasks, const Cycle& cycle,
                                        const TaskStateHistory& history, const Timestamp& now) {
  // Whole days only. A cycle of exactly 14 days gives length 14, so the chart has 15 days, 0 to
  // 14. One that ends before it starts still gets day 0.
  __int128 length = nanos_between(cycle.starts_at, cycle.ends_at) / (kDaySeconds * kNanosPerSecond);
  if (length > kMaxBurndownDays) return std::nullopt;
  const std::int64_t last_day = std::max<std::int64_t>(0, static_cast<std::int64_t>(length));
  // Tests the furthest offset first, so the unchecked dereference for each day in the loop below
  // cannot meet an empty result.
  if (!cycle.starts_at.plus_seconds((last_day + 1) * kDaySeconds)) return std::nullopt;

  // A sweep: each task adds a step where it enters scope and where it is
  // done; the days then read the running sums, so the work grows with
  // tasks and moves, not with days times tasks.
  const std::int64_t past_last = last_day + 1;
  // One slot beyond the last day takes the closing step of spans that run to the end of the chart;
  // the loop over the days never reads it.
  std::vector<std::int64_t> scope_steps(static_cast<std::size_t>(past_last) + 1);
  std::vector<std::int64_t> done_steps(static_cast<std::size_t>(past_last) + 1);
  Burndown chart;
  std::uint64_t cycle_tasks = 0;
  for (const Issue& task : tasks) {
    if (!in_cycle(task, cycle)) continue;
    ++cycle_tasks;
    if (task.created_at <= cycle.starts_at) ++chart.started_with;
    add_span(scope_steps, first_day_after(cycle.starts_at, task.created_at, past_last), past_last);
    auto moves = history.find(task.id);
    if (moves == history.end()) continue;
    const auto& entries = moves->second;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].kind != StateKind::Completed) continue;
      // A completed stretch lasts until the next move of any kind. Done on day 3 and reopened on
      // day 5 counts for days 3 and 4; two completed entries in a row give adjoining spans, so the
      // task is not counted twice.
      std::int64_t until = i + 1 < entries.size() ? first_day_after(cycle.starts_at, entries[i + 1].at, past_last)
                                                  : past_last;
      add_span(done_steps, first_day_after(cycle.starts_at, entries[i].at, past_last), until);
    }
  }
  // Cannot go below zero, as started_with counts a subset of the same tasks.
  chart.added_after_start = cycle_tasks - chart.started_with;

  chart.days.reserve(static_cast<std::size_t>(past_last));
  std::int64_t scope = 0;
  std::int64_t done = 0;
  for (std::int64_t d = 0; d < past_last; ++d) {
    scope += scope_steps[static_cast<std::size_t>(d)];
    done += done_steps[static_cast<std::size_t>(d)];
    // The stamp is the start of the day, while the counts take in everything up to its end: a task
    // created 36 hours in is in the scope of day 1, stamped 24 hours in.
    Timestamp at = *cycle.starts_at.plus_seconds(d * kDaySeconds);
    BurndownDay day;
    day.day = d;
    day.at = at;
    day.scope = static_cast<std::uint64_t>(scope);
    day.done = static_cast<std::uint64_t>(done);
    // The sums are signed, and a move dated before its task's creation can put done above scope;
    // the test keeps the unsigned result from wrapping.
    day.remaining = scope > done ? static_cast<std::uint64_t>(scope - done) : 0;
    day.projected = now < at;
    chart.days.push_back(day);
  }
  return chart;
}

// The result points into `cycles` and is valid only as long as that storage.
const Cycle* chosen_cycle(std::span<const Cycle> cycles, const Timestamp& now) {
  for (const Cycle& c : cycles)
    if (!c.completed_at && c.starts_at <= now && now < c.ends_at) return &c;
  const Cycle* latest = nullptr;
  // No longer looks at completed_at or the start, so a completed cycle or one still to come can be
  // chosen. The `<=` lets the later of two equal ends win.
  for (const Cycle& c : cycles)
    if (!latest || latest->ends_at <= c.ends_at) latest = &c;
  return latest;
}

// ---------------------------------------------------------------- pace

Pace velocity_summary(std::span<const Cycle> cycles, const std::map<std::string, std::uint64_t>& done_counts,
                      const Timestamp& now) {
  std::vector<CyclePace> paces;
  paces.reserve(cycles.size());
  for (const Cycle& c : cycles) {
    auto done = done_counts.find(c.id);
    // A cycle missing from done_counts had nothing done and gets 0. The last value is true while
    // the cycle is neither completed nor past its end, whether or not it has started.
    paces.push_back(CyclePace{c.id, cycle_display_name(c), done == done_counts.end() ? 0 : done->second,
                              !c.completed_at && now < c.ends_at});
  }
  return make_pace(std::move(paces));
}

// ---------------------------------------------------------- cycle time

CycleTime cycle_time_stats(const TaskStateHistory& history, const Timestamp& now) {
  CycleTime out;
  for (const auto& [id, entries] : history) {
    if (entries.empty() || entries.back().kind != StateKind::Completed) continue;
    // Walks back to the first entry of the closing run of completed ones, so a move between two
    // completed columns does not postpone the finish. The last entry is known to be completed, so
    // `run` steps back at least once and can be dereferenced.
    auto run = entries.end();
    while (run != entries.begin() && std::prev(run)->kind == StateKind::Completed) --run;
    // Measures from the first start, even when the task was reopened: started, completed, started,
    // completed spans from the first entry to the last. A task that never entered a started column
    // gives no sample.
    auto started = std::ranges::find(entries, StateKind::Started, &StateEntry::kind);
    if (started == entries.end()) continue;
    const Timestamp& finish = run->at;
    if (finish < started->at || now < finish) continue;
    // Rounded down to whole minutes before becoming hours, so 90 seconds counts as 1 minute.
    auto minutes = static_cast<std::int64_t>(nanos_between(started->at, finish) / (60 * kNanosPerSecond));
    out.samples.push_back(CycleTimeSample{id, static_cast<double>(minutes) / 60.0, finish});
  }
  // The history is an unordered map, so sorting by finish and then by id is what makes the order
  // of samples repeatable.
  std::ranges::sort(out.samples, [](const CycleTimeSample& a, const CycleTimeSample& b) {
    return std::tie(a.finished_at, a.issue_id) < std::tie(b.finished_at, b.issue_id);
  });
  std::vector<double> hours;
  hours.reserve(out.samples.size());
  for (const auto& s : out.samples) hours.push_back(s.hours);
  std::ranges::sort(hours);
  out.median_hours = percentile(hours, 0.5);
  out.p90_hours = percentile(hours, 0.9);
  return out;
}

double percentile(std::span<const double> sorted, double q) {
  if (sorted.empty()) return 0;
  if (sorted.size() == 1) return sorted[0];
  // `q` must lie between 0 and 1, or the ranks fall outside the data. For {1, 2, 4, 10} and 0.9, x
  // is 2.7, so the result is 0.7 * 10 + 0.3 * 4 = 8.2.
  double x = q * static_cast<double>(sorted.size() - 1);
  auto lo = static_cast<std::size_t>(std::floor(x));
  auto hi = static_cast<std::size_t>(std::ceil(x));
  if (lo == hi) return sorted[lo];
  double f = x - static_cast<double>(lo);
  return f * sorted[hi] + (1 - f) * sorted[lo];
}

// ------------------------------------------------------------ workload

Workload workload_summary(std::span<const Issue> tasks, const StateKinds& kinds, const Timestamp& now) {
  Workload out;
  // Maps an assignee to an index rather than a pointer, because out.people may move its elements
  // as it grows. The keys view the ids in `tasks`, which stay put.
  std::unordered_map<std::string_view, std::size_t> slot;
  for (const Issue& task : tasks) {
    auto kind = kinds.find(task.state_id);
    // A task whose column is unknown still counts as open, but never as in progress.
    bool known = kind != kinds.end();
    if (known && is_finished(kind->second)) continue;
    if (task.archived_at) continue;
    if (!task.assignee_id) {
      ++out.unowned;
      continue;
    }
    auto [at, fresh] = slot.try_emplace(*task.assignee_id, out.people.size());
    if (fresh) out.people.push_back(PersonLoad{*task.assignee_id});
    PersonLoad& load = out.people[at->second];
    ++load.open;
    if (known && kind->second == StateKind::Started) ++load.in_progress;
    if (task.due_date && *task.due_date < now) ++load.overdue;
  }
  std::ranges::sort(out.people, [](const PersonLoad& a, const PersonLoad& b) {
    return a.open != b.open ? a.open > b.open : a.user_id < b.user_id;
  });
  return out;
}

// -------------------------------------------------------- observations

std::vector<Observation> issue_observations(std::span<const Issue> tasks, const StateKinds& kinds,
                                            std::span<const BranchLink> links,
                                            const std::map<std::string, std::string>& references,
                                            const Timestamp& now) {
  std::unordered_map<std::string, const BranchInfo*> by_reference;
  // Upper-casing both sides makes the match ignore ASCII case. When several links carry the same
  // reference, the first one is used.
  for (const BranchLink& link : links) by_reference.try_emplace(ascii_upper(link.reference), &link.branch);
  auto branch_of = [&](const Issue& task) -> const BranchInfo* {
    auto ref = references.find(task.id);
    if (ref == references.end()) return nullptr;
    auto found = by_reference.find(ascii_upper(ref->second));
    return found == by_reference.end() ? nullptr : found->second;
  };
  // Without any matched branch in the project, a missing one says nothing about a single task, so
  // the NothingToShow finding below is held back. Archived tasks count here too.
  bool any_branch = std::ranges::any_of(tasks, [&](const Issue& t) { return branch_of(t) != nullptr; });

  std::vector<Observation> out;
  for (const Issue& task : tasks) {
    auto kind = kinds.find(task.state_id);
    if (task.archived_at || kind == kinds.end()) continue;
    const BranchInfo* branch = branch_of(task);
    std::int64_t days = whole_days_since(task.updated_at, now);
    StateKind k = kind->second;
    // The three findings exclude one another, so a task yields at most one. This one needs a
    // started task with no branch and at least seven full days since its update.
    if (k == StateKind::Started && !branch && any_branch && untouched_for_a_week(task.updated_at, now)) {
      out.push_back(Observation{task.id, Finding::NothingToShow, std::nullopt, days, 0});
    } else if (branch && (k == StateKind::Backlog || k == StateKind::Unstarted)) {
      out.push_back(Observation{task.id, Finding::AlreadyUnderway, branch->name, days, branch->ahead});
    } else if (branch && k == StateKind::Completed && !branch->orphaned && (!branch->published || branch->ahead >= 1)) {
      // Reached for a completed task whose branch is not orphaned and is either unpublished or at
      // least one ahead; a published branch with ahead at 0 gives nothing.
      out.push_back(Observation{task.id, Finding::NeverLanded, branch->name, days, branch->ahead});
    }
  }
  return out;
}

}  // namespace wenlo
