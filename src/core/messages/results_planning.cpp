/*
 * Sets out the JSON of the planning, insights, observation, recent-change and time answers, and
 * computes two figures: the days left that a CycleSummary carries, and a Pace. Each RecordDef
 * pairs JSON keys with member pointers in a compile-time tuple, and the macro after it names the
 * same type. Records come before the ones that hold them, as BurndownDay before Burndown. The two
 * functions at the end keep no state and take the current time or the cycles as arguments.
 */
#include "core/messages/results_planning.hpp"

#include "core/json/record.hpp"

using namespace wenlo;
using json::field;
using json::flatten;

template <>
struct wenlo::json::RecordDef<TaskCounts> {
  static constexpr std::string_view name = "TaskCounts";
  // Renaming a member stops the compile here, while a changed key string still compiles and
  // silently alters what the front-end receives.
  static constexpr auto fields = std::make_tuple(field("total", &TaskCounts::total), field("done", &TaskCounts::done),
                                                 field("inProgress", &TaskCounts::in_progress));
};
WENLO_JSON_DEFINE_RECORD(wenlo::TaskCounts)

template <>
struct wenlo::json::RecordDef<CycleCounts> {
  static constexpr std::string_view name = "CycleCounts";
  static constexpr auto fields = std::make_tuple(
      field("total", &CycleCounts::total), field("done", &CycleCounts::done),
      field("inProgress", &CycleCounts::in_progress), field("addedAfterStart", &CycleCounts::added_after_start));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CycleCounts)

template <>
struct wenlo::json::RecordDef<CycleSummary> {
  static constexpr std::string_view name = "CycleSummary";
  // The cycle's keys share one object with "progress" and "daysLeft", so Cycle must not gain a key
  // of either name. The counts stay nested under "progress".
  static constexpr auto fields = std::make_tuple(flatten(&CycleSummary::cycle), field("progress", &CycleSummary::progress),
                                                 field("daysLeft", &CycleSummary::days_left));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CycleSummary)

template <>
struct wenlo::json::RecordDef<ProjectSummary> {
  static constexpr std::string_view name = "ProjectSummary";
  static constexpr auto fields =
      std::make_tuple(flatten(&ProjectSummary::project), field("rollup", &ProjectSummary::rollup));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ProjectSummary)

template <>
struct wenlo::json::RecordDef<MilestoneSummary> {
  static constexpr std::string_view name = "MilestoneSummary";
  static constexpr auto fields =
      std::make_tuple(flatten(&MilestoneSummary::milestone), field("rollup", &MilestoneSummary::rollup));
};
WENLO_JSON_DEFINE_RECORD(wenlo::MilestoneSummary)

template <>
struct wenlo::json::RecordDef<InitiativeSummary> {
  static constexpr std::string_view name = "InitiativeSummary";
  // The initiative's keys are flattened, the counts are nested under "rollup", and the projects
  // appear as ids only.
  static constexpr auto fields =
      std::make_tuple(flatten(&InitiativeSummary::initiative), field("rollup", &InitiativeSummary::rollup),
                      field("projectIds", &InitiativeSummary::project_ids));
};
WENLO_JSON_DEFINE_RECORD(wenlo::InitiativeSummary)

template <>
struct wenlo::json::RecordDef<CycleCompletion> {
  static constexpr std::string_view name = "CycleCompletion";
  static constexpr auto fields =
      std::make_tuple(field("completed", &CycleCompletion::completed), field("rolledOver", &CycleCompletion::rolled_over),
                      field("nextCycle", &CycleCompletion::next_cycle));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CycleCompletion)

template <>
struct wenlo::json::RecordDef<BurndownDay> {
  static constexpr std::string_view name = "BurndownDay";
  // "remaining" is written as stored, not worked out from "scope" and "done", so whoever fills a
  // BurndownDay must set all three consistently.
  static constexpr auto fields = std::make_tuple(
      field("day", &BurndownDay::day), field("at", &BurndownDay::at), field("scope", &BurndownDay::scope),
      field("done", &BurndownDay::done), field("remaining", &BurndownDay::remaining),
      field("projected", &BurndownDay::projected));
};
WENLO_JSON_DEFINE_RECORD(wenlo::BurndownDay)

template <>
struct wenlo::json::RecordDef<Burndown> {
  static constexpr std::string_view name = "Burndown";
  static constexpr auto fields =
      std::make_tuple(field("days", &Burndown::days), field("startedWith", &Burndown::started_with),
                      field("addedAfterStart", &Burndown::added_after_start));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Burndown)

template <>
struct wenlo::json::RecordDef<CyclePace> {
  static constexpr std::string_view name = "CyclePace";
  // "inProgress" is a yes or no here, but a number of tasks in PersonLoad.
  static constexpr auto fields =
      std::make_tuple(field("cycleId", &CyclePace::cycle_id), field("name", &CyclePace::name),
                      field("completed", &CyclePace::completed), field("inProgress", &CyclePace::in_progress));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CyclePace)

template <>
struct wenlo::json::RecordDef<Pace> {
  static constexpr std::string_view name = "Pace";
  // An "average" of 0 is ambiguous on its own: with "fromCycles" 0 it means that no cycle counted,
  // otherwise that the counted ones completed nothing.
  static constexpr auto fields = std::make_tuple(field("cycles", &Pace::cycles), field("average", &Pace::average),
                                                 field("fromCycles", &Pace::from_cycles), field("enough", &Pace::enough));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Pace)

template <>
struct wenlo::json::RecordDef<CycleTimeSample> {
  static constexpr std::string_view name = "CycleTimeSample";
  static constexpr auto fields =
      std::make_tuple(field("issueId", &CycleTimeSample::issue_id), field("hours", &CycleTimeSample::hours),
                      field("finishedAt", &CycleTimeSample::finished_at));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CycleTimeSample)

template <>
struct wenlo::json::RecordDef<CycleTime> {
  static constexpr std::string_view name = "CycleTime";
  // Both figures are plain numbers that start at 0, so only an empty "samples" tells missing data
  // from zero hours.
  static constexpr auto fields =
      std::make_tuple(field("samples", &CycleTime::samples), field("medianHours", &CycleTime::median_hours),
                      field("p90Hours", &CycleTime::p90_hours));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CycleTime)

template <>
struct wenlo::json::RecordDef<PersonLoad> {
  static constexpr std::string_view name = "PersonLoad";
  static constexpr auto fields =
      std::make_tuple(field("userId", &PersonLoad::user_id), field("open", &PersonLoad::open),
                      field("inProgress", &PersonLoad::in_progress), field("overdue", &PersonLoad::overdue));
};
WENLO_JSON_DEFINE_RECORD(wenlo::PersonLoad)

template <>
struct wenlo::json::RecordDef<Workload> {
  static constexpr std::string_view name = "Workload";
  // "unowned" is a bare count beside the list, not a PersonLoad with an empty user id.
  static constexpr auto fields = std::make_tuple(field("people", &Workload::people), field("unowned", &Workload::unowned));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Workload)

template <>
struct wenlo::json::RecordDef<Insights> {
  static constexpr std::string_view name = "Insights";
  // Only the burndown and the cycle name are optional; the other members are plain values that
  // exist even with nothing in them.
  static constexpr auto fields = std::make_tuple(
      field("burndown", &Insights::burndown), field("cycleName", &Insights::cycle_name), field("pace", &Insights::pace),
      field("cycleTime", &Insights::cycle_time), field("workload", &Insights::workload),
      field("names", &Insights::names));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Insights)

template <>
struct wenlo::json::RecordDef<Observation> {
  static constexpr std::string_view name = "Observation";
  static constexpr auto fields = std::make_tuple(
      field("issueId", &Observation::issue_id), field("finding", &Observation::finding),
      field("branch", &Observation::branch), field("days", &Observation::days), field("commits", &Observation::commits));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Observation)

template <>
struct wenlo::json::RecordDef<ChangeSession> {
  static constexpr std::string_view name = "ChangeSession";
  // "reversible" is a count, not a flag.
  static constexpr auto fields = std::make_tuple(
      field("actorId", &ChangeSession::actor_id), field("via", &ChangeSession::via),
      field("startedAt", &ChangeSession::started_at), field("endedAt", &ChangeSession::ended_at),
      field("entries", &ChangeSession::entries), field("reversible", &ChangeSession::reversible));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ChangeSession)

template <>
struct wenlo::json::RecordDef<PersonMinutes> {
  static constexpr std::string_view name = "PersonMinutes";
  static constexpr auto fields =
      std::make_tuple(field("userId", &PersonMinutes::user_id), field("minutes", &PersonMinutes::minutes));
};
WENLO_JSON_DEFINE_RECORD(wenlo::PersonMinutes)

template <>
struct wenlo::json::RecordDef<TimeTotal> {
  static constexpr std::string_view name = "TimeTotal";
  static constexpr auto fields = std::make_tuple(field("minutes", &TimeTotal::minutes),
                                                 field("byPerson", &TimeTotal::by_person),
                                                 field("running", &TimeTotal::running));
};
WENLO_JSON_DEFINE_RECORD(wenlo::TimeTotal)

template <>
struct wenlo::json::RecordDef<IssueTime> {
  static constexpr std::string_view name = "IssueTime";
  // "total" carries its own "running" flag, separate from "mineIsRunning" at this level.
  static constexpr auto fields =
      std::make_tuple(field("entries", &IssueTime::entries), field("total", &IssueTime::total),
                      field("mineIsRunning", &IssueTime::mine_is_running), field("names", &IssueTime::names));
};
WENLO_JSON_DEFINE_RECORD(wenlo::IssueTime)

namespace wenlo {

// Takes the difference in whole seconds, corrects it for the sub-second parts, then divides by a
// day. When the whole seconds are equal neither correction runs and the answer is 0.
std::int64_t days_left(const Timestamp& ends_at, const Timestamp& now) {
  constexpr std::int64_t kDay = 86400;
  constexpr std::int64_t kSecond = 1'000'000'000;
  // Timestamps span a few hundred thousand years, so seconds never overflow.
  std::int64_t seconds = ends_at.seconds() - now.seconds();
  // Widened before subtracting, so the difference can go negative whatever type nanos() returns.
  std::int64_t nanos = std::int64_t{ends_at.nanos()} - std::int64_t{now.nanos()};
  // With the sub-second part of the same sign, cutting the seconds cuts the whole.
  if (seconds > 0 && nanos < 0) {
    // From 0 s 1 ns to 86400 s 0 ns, seconds is 86400 and nanos is -1, just short of a day. Taking
    // one second off gives 86399, which divides to 0; without it the answer would be 1.
    --seconds;
    nanos += kSecond;
  } else if (seconds < 0 && nanos > 0) {
    // The mirror case: with now at 86400 s 0 ns and the end at 0 s 1 ns, -86400 becomes -86399,
    // giving 0 and not -1.
    ++seconds;
  }
  // Integer division drops the remainder toward zero: -86399 gives 0, -172800 gives -2.
  return seconds / kDay;
}

Pace make_pace(std::vector<CyclePace> cycles) {
  Pace pace;
  std::uint64_t completed = 0;
  for (const auto& c : cycles) {
    // A running cycle enters neither the count nor the sum, so its partial total cannot pull the
    // average down. It still stays in the returned list.
    if (c.in_progress) continue;
    ++pace.from_cycles;
    completed += c.completed;
  }
  // Both sides become doubles first, so 5 tasks over 2 cycles give 2.5 and not 2. The guard avoids
  // 0 / 0, which would make the average NaN.
  if (pace.from_cycles > 0) pace.average = static_cast<double>(completed) / static_cast<double>(pace.from_cycles);
  // Judged on the counted cycles, not on the length of the list: two finished and one running give
  // false.
  pace.enough = pace.from_cycles > 2;
  // Must follow the loop, which still reads the vector. Order and running cycles are kept.
  pace.cycles = std::move(cycles);
  return pace;
}

}  // namespace wenlo
