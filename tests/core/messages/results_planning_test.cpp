/*
 * Checks the planning answers against fixed results: days_left, make_pace and cycle_display_name
 * by the values they return, the records by their exact JSON text. Times are built as offsets from
 * kAt, so no result depends on the clock. Where a record wraps an entity, the expected text is
 * made from the entity's own to_text, which pins the added members and their place but not the
 * entity's keys.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/messages/results_planning.hpp"

namespace wenlo {
namespace {

using json::to_text;

const Timestamp kAt = Timestamp::from_parts(1714557600, 0);  // 2024-05-01T10:00:00Z

// The seconds are an offset from kAt and may be negative, but nanos always count forward: at(-24 *
// kHour, 700'000'000) is 0.7 s after the moment one day before kAt.
Timestamp at(std::int64_t seconds, std::uint32_t nanos = 0) { return Timestamp::from_parts(1714557600 + seconds, nanos); }

// An entity's object with the extra members appended inside it.
std::string merged(const std::string& entity, const std::string& extra) {
  // Drops the last character, which must be the closing brace. The entity needs at least one
  // member, or the comma would follow the opening brace.
  return entity.substr(0, entity.size() - 1) + "," + extra + "}";
}

// 36 hours are 1.5 days and give 1; -36 hours give -1, where rounding down would give -2.
// Nanoseconds count before the cut: 24 h + 0.2 s less 0.7 s is 86399.5 s, so 0 days, while one
// nanosecond more than a day past still gives -1.
TEST(PlanningAnswers, DaysLeftCutsTowardZero) {
  constexpr std::int64_t kHour = 3600;
  struct Row {
    Timestamp end;
    Timestamp now;
    std::int64_t days;
  };
  const Row rows[] = {
      {at(36 * kHour), at(0), 1},
      {at(-36 * kHour), at(0), -1},
      {at(24 * kHour), at(0), 1},
      {at(24 * kHour, 200'000'000), at(0, 700'000'000), 0},  // half a second short of a day
      {at(-24 * kHour, 700'000'000), at(0, 200'000'000), 0},
      {at(-24 * kHour), at(0, 1), -1},
      {at(5), at(0), 0},
      {at(-5), at(0), 0},
  };
  for (const auto& row : rows) EXPECT_EQ(days_left(row.end, row.now), row.days) << row.end.to_text();
}

TEST(PlanningAnswers, SummariesStandBesideTheEntityKeys) {
  Project project{"p", "w", "Launch", "", ProjectStatus::InProgress, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, "a0", kAt, kAt, std::nullopt};
  EXPECT_EQ(to_text(ProjectSummary{project, TaskCounts{4, 1, 2}}),
            merged(to_text(project), R"("rollup":{"total":4,"done":1,"inProgress":2})"));

  // Zero counts and an empty project list are written out, not dropped.
  Initiative goal{"g", "w", "Grow", "", std::nullopt, "a0", kAt, kAt, std::nullopt};
  EXPECT_EQ(to_text(InitiativeSummary{goal, {}, {}}),
            merged(to_text(goal), R"("rollup":{"total":0,"done":0,"inProgress":0},"projectIds":[])"));

  Milestone stage{"m", "p", "Beta", "", std::nullopt, "a0", kAt, std::nullopt};
  EXPECT_EQ(to_text(MilestoneSummary{stage, TaskCounts{1, 1, 0}}),
            merged(to_text(stage), R"("rollup":{"total":1,"done":1,"inProgress":0})"));

  Cycle cycle{"c", "t", 3, std::nullopt, kAt, at(14 * 86400), std::nullopt};
  // The 13 is written as given; it is not worked out from the cycle, whose two times lie 14 days
  // apart.
  CycleSummary summary{cycle, CycleCounts{5, 2, 1, 1}, 13};
  EXPECT_EQ(to_text(summary),
            merged(to_text(cycle), R"("progress":{"total":5,"done":2,"inProgress":1,"addedAfterStart":1},"daysLeft":13)"));
  // The value tree must keep the order in which members were added, or the two texts would differ.
  EXPECT_EQ(json::write(json::to_value(summary)), to_text(summary));
  EXPECT_EQ(to_text(std::optional<CycleSummary>{}), "null");  // no cycle runs now
  EXPECT_EQ(cycle_display_name(cycle), "Cycle 3");
  cycle.name = "Sprint";
  EXPECT_EQ(cycle_display_name(cycle), "Sprint");
}

// A cycle whose last member is true stays in the list but not in the average: 4, 5 and an
// unfinished 9 give 4.5 from 2 cycles, where a finished 9 gives 18 / 3 = 6. Three finished cycles
// are enough, two are not, and none gives an average of 0 instead of a division by zero.
TEST(PlanningAnswers, PaceCountsFinishedCyclesOnly) {
  struct Row {
    std::vector<CyclePace> cycles;
    double average;
    std::uint64_t from;
    bool enough;
  };
  const Row rows[] = {
      {{}, 0, 0, false},
      {{{"a", "A", 4, false}, {"b", "B", 5, false}}, 4.5, 2, false},
      {{{"a", "A", 4, false}, {"b", "B", 5, false}, {"c", "C", 9, false}}, 6, 3, true},
      {{{"a", "A", 4, false}, {"b", "B", 5, false}, {"c", "C", 9, true}}, 4.5, 2, false},
      {{{"c", "C", 9, true}}, 0, 0, false},
  };
  for (const auto& row : rows) {
    Pace pace = make_pace(row.cycles);
    EXPECT_EQ(pace.average, row.average);
    EXPECT_EQ(pace.from_cycles, row.from);
    EXPECT_EQ(pace.enough, row.enough);
    EXPECT_EQ(pace.cycles.size(), row.cycles.size());
  }
}

// JSON has no NaN or infinity, so such hours are written as null, while a whole double keeps its
// decimal point, as in 0.0.
TEST(PlanningAnswers, InsightsWithoutCycles) {
  Insights insights;
  insights.pace = make_pace({});
  insights.cycle_time.samples = {
      CycleTimeSample{"i", std::numeric_limits<double>::quiet_NaN(), kAt},
      CycleTimeSample{"j", 1.5, kAt},
  };
  insights.cycle_time.p90_hours = std::numeric_limits<double>::infinity();
  insights.workload.people = {PersonLoad{"u", 3, 1, 0}};
  insights.names = {{"u", "Ann"}};
  EXPECT_EQ(to_text(insights),
            R"({"burndown":null,"cycleName":null,"pace":{"cycles":[],"average":0.0,"fromCycles":0,"enough":false},)"
            R"("cycleTime":{"samples":[{"issueId":"i","hours":null,"finishedAt":"2024-05-01T10:00:00Z"},)"
            R"({"issueId":"j","hours":1.5,"finishedAt":"2024-05-01T10:00:00Z"}],"medianHours":0.0,"p90Hours":null},)"
            R"("workload":{"people":[{"userId":"u","open":3,"inProgress":1,"overdue":0}],"unowned":0},)"
            R"("names":{"u":"Ann"}})");

  Burndown burndown{{BurndownDay{0, at(86400), 5, 1, 4, false}}, 5, 0};
  EXPECT_EQ(to_text(burndown),
            R"({"days":[{"day":0,"at":"2024-05-02T10:00:00Z","scope":5,"done":1,"remaining":4,"projected":false}],)"
            R"("startedWith":5,"addedAfterStart":0})");
}

TEST(PlanningAnswers, SmallAnswers) {
  // Both texts are owned strings, because the last expected one is joined at run time from the
  // time entry's own JSON.
  struct Row {
    std::string written;
    std::string expected;
  };
  TimeEntry entry;
  entry.id = "e";
  entry.issue_id = "i";
  entry.user_id = "u";
  entry.started_at = kAt;
  const Row rows[] = {
      {to_text(Observation{"i", Finding::NothingToShow, std::nullopt, 9, 0}),
       R"({"issueId":"i","finding":"nothingToShow","branch":null,"days":9,"commits":0})"},
      {to_text(Observation{"i", Finding::NeverLanded, "eng-1", 0, 3}),
       R"({"issueId":"i","finding":"neverLanded","branch":"eng-1","days":0,"commits":3})"},
      {to_text(CycleCompletion{4, 2, std::nullopt}), R"({"completed":4,"rolledOver":2,"nextCycle":null})"},
      {to_text(ChangeSession{"u", "assistant", kAt, at(60), {}, 0}),
       R"({"actorId":"u","via":"assistant","startedAt":"2024-05-01T10:00:00Z","endedAt":"2024-05-01T10:01:00Z","entries":[],"reversible":0})"},
      {to_text(IssueTime{{entry}, TimeTotal{0, {{"u", 0}}, true}, true, {{"u", "Ann"}}}),
       R"({"entries":[)" + to_text(entry) +
           R"(],"total":{"minutes":0,"byPerson":[{"userId":"u","minutes":0}],"running":true},"mineIsRunning":true,"names":{"u":"Ann"}})"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.written, row.expected);
}

}  // namespace
}  // namespace wenlo
