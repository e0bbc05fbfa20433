// Answers of the planning, insights, observation, recent-change and time
// commands. A summary is its entity's own keys with extra keys after them
// in the same object. Written for the front-end only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/traits.hpp"
#include "core/messages/answer_maps.hpp"
#include "core/model/activity.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"

namespace wenlo {

// ------------------------------------------------------------- summaries

// TaskCounts, CycleCounts and CycleCompletion are the store's answers
// (core/model/planning.hpp).
struct CycleSummary {
  Cycle cycle;
  CycleCounts progress;
  std::int64_t days_left = 0;
};

struct ProjectSummary {
  Project project;
  TaskCounts rollup;
};

struct MilestoneSummary {
  Milestone milestone;
  TaskCounts rollup;
};

struct InitiativeSummary {
  Initiative initiative;
  TaskCounts rollup;  // over the tasks of all its projects
  std::vector<std::string> project_ids;
};

// Whole days from `now` to `ends_at`, cut toward zero: 0 within a day
// either side of the end, negative once it lies more than a day back.
std::int64_t days_left(const Timestamp& ends_at, const Timestamp& now);

// -------------------------------------------------------------- insights

struct BurndownDay {
  std::int64_t day = 0;  // from the cycle's start, the first day 0
  Timestamp at;          // the start of that day
  std::uint64_t scope = 0;
  std::uint64_t done = 0;
  std::uint64_t remaining = 0;
  bool projected = false;
};

struct Burndown {
  std::vector<BurndownDay> days;
  std::uint64_t started_with = 0;
  std::uint64_t added_after_start = 0;
};

struct CyclePace {
  std::string cycle_id;
  std::string name;
  std::uint64_t completed = 0;
  bool in_progress = false;
};

struct Pace {
  std::vector<CyclePace> cycles;
  double average = 0;
  std::uint64_t from_cycles = 0;
  bool enough = false;
};

// The pace over these cycles: the mean of "completed" over those no longer
// in progress (0 when there are none), and whether more than two count.
Pace make_pace(std::vector<CyclePace> cycles);

struct CycleTimeSample {
  std::string issue_id;
  double hours = 0;
  Timestamp finished_at;
};

struct CycleTime {
  std::vector<CycleTimeSample> samples;
  double median_hours = 0;
  double p90_hours = 0;
};

struct PersonLoad {
  std::string user_id;
  std::uint64_t open = 0;
  std::uint64_t in_progress = 0;
  std::uint64_t overdue = 0;
};

struct Workload {
  std::vector<PersonLoad> people;
  std::uint64_t unowned = 0;
};

struct Insights {
  std::optional<Burndown> burndown;
  std::optional<std::string> cycle_name;
  Pace pace;
  CycleTime cycle_time;
  Workload workload;
  NameMap names;
};

// ---------------------------------------------------------- observations

enum class Finding : std::uint8_t { NothingToShow, AlreadyUnderway, NeverLanded };

struct Observation {
  std::string issue_id;
  Finding finding = Finding::NothingToShow;
  std::optional<std::string> branch;
  std::int64_t days = 0;
  std::int64_t commits = 0;
};

// ------------------------------------------------------- recent changes

// A run of changes by one actor that can be undone together.
struct ChangeSession {
  std::string actor_id;
  std::string via;
  Timestamp started_at;
  Timestamp ended_at;
  std::vector<Activity> entries;
  std::uint64_t reversible = 0;
};

// ------------------------------------------------------------------ time

struct PersonMinutes {
  std::string user_id;
  std::int64_t minutes = 0;
};

struct TimeTotal {
  std::int64_t minutes = 0;
  std::vector<PersonMinutes> by_person;  // most minutes first, then by user id
  bool running = false;
};

struct IssueTime {
  std::vector<TimeEntry> entries;  // newest first
  TimeTotal total;
  bool mine_is_running = false;
  NameMap names;
};

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::TaskCounts)
WENLO_JSON_TYPE(wenlo::CycleCounts)
WENLO_JSON_TYPE(wenlo::CycleSummary)
WENLO_JSON_TYPE(wenlo::ProjectSummary)
WENLO_JSON_TYPE(wenlo::MilestoneSummary)
WENLO_JSON_TYPE(wenlo::InitiativeSummary)
WENLO_JSON_TYPE(wenlo::CycleCompletion)
WENLO_JSON_TYPE(wenlo::BurndownDay)
WENLO_JSON_TYPE(wenlo::Burndown)
WENLO_JSON_TYPE(wenlo::CyclePace)
WENLO_JSON_TYPE(wenlo::Pace)
WENLO_JSON_TYPE(wenlo::CycleTimeSample)
WENLO_JSON_TYPE(wenlo::CycleTime)
WENLO_JSON_TYPE(wenlo::PersonLoad)
WENLO_JSON_TYPE(wenlo::Workload)
WENLO_JSON_TYPE(wenlo::Insights)
WENLO_JSON_ENUM(wenlo::Finding, "Finding", "nothingToShow", "alreadyUnderway", "neverLanded")
WENLO_JSON_TYPE(wenlo::Observation)
WENLO_JSON_TYPE(wenlo::ChangeSession)
WENLO_JSON_TYPE(wenlo::PersonMinutes)
WENLO_JSON_TYPE(wenlo::TimeTotal)
WENLO_JSON_TYPE(wenlo::IssueTime)
