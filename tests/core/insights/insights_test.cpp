/*
 * Checks the figures drawn from tasks, cycles and recorded moves: burndown, pace, cycle time,
 * workload and the remarks about branches. Activities first go through task_state_history, which
 * turns the moves of each task into a time-ordered list of column kinds; burndown and cycle time
 * read that list, while workload and the remarks read the present column of the task. The present
 * moment is passed in as a value, so the results do not depend on the clock. The burndown is also
 * compared with a slow, direct count over random data.
 */
#include "core/insights/insights.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace wenlo {
namespace {

Timestamp at(std::string_view text) { return parse_timestamp(text).value(); }

// Moves in the tests mostly give the column's name, while tasks give its id, so both have to stay
// in step with the helpers below.
const std::vector<WorkflowState> kColumns = {
    {"s-backlog", "t1", "Backlog", StateKind::Backlog},   {"s-todo", "t1", "Todo", StateKind::Unstarted},
    {"s-doing", "t1", "Doing", StateKind::Started},       {"s-done", "t1", "Done", StateKind::Completed},
    {"s-canceled", "t1", "Canceled", StateKind::Canceled},
};

// Keyed by column id, because workload and observations look a task's kind up through its
// state_id.
StateKinds kinds() {
  StateKinds out;
  for (const auto& c : kColumns) out[c.id] = c.kind;
  return out;
}

// The default cycle "c1" matches the id used by the burndown tests, so a task is in the charted
// cycle unless a test says otherwise.
Issue task(std::string id, std::string_view created, std::optional<std::string> cycle = "c1") {
  Issue t;
  t.id = std::move(id);
  t.state_id = "s-todo";
  t.created_at = at(created);
  t.updated_at = t.created_at;
  t.cycle_id = std::move(cycle);
  return t;
}

// The target is matched as text against the columns, by name first and by id second.
Activity moved(std::string issue, std::string to, std::string_view when, std::string id = "") {
  return Activity{std::move(id), std::move(issue), "u-ana", activity::StateChanged{std::nullopt, std::move(to), {}},
                  at(when), "app"};
}

// The cycle has no name and is not completed early; tests that need either set it afterwards.
Cycle cycle(std::string id, std::int64_t number, std::string_view starts, std::string_view ends) {
  return Cycle{std::move(id), "t1", number, std::nullopt, at(starts), at(ends), std::nullopt};
}

// The member pointer picks the series, so a test can compare a whole line of the chart with one
// list.
std::vector<std::uint64_t> column_of(const Burndown& b, std::uint64_t BurndownDay::*field) {
  std::vector<std::uint64_t> out;
  for (const auto& d : b.days) out.push_back(d.*field);
  return out;
}

TEST(TaskStateHistory, MovesFindTheirColumnByNameThenIdInTimeOrder) {
  std::vector<WorkflowState> columns = kColumns;
  columns.push_back({"Doing", "t1", "Shadow", StateKind::Canceled});  // an id equal to another's name
  // The first two moves are listed out of time order, and the history must sort them. The last two
  // activities leave no entry, one for lack of a column and one because it is not a move, so five
  // activities give three entries.
  const std::vector<Activity> activities = {
      moved("i1", "Done", "2024-01-03T00:00:00Z"),
      moved("i1", "Doing", "2024-01-02T00:00:00Z"),      // the name wins over the id "Doing"
      moved("i1", "s-canceled", "2024-01-03T00:00:00Z"),  // a column named by id; same time keeps its order
      moved("i1", "Gone", "2024-01-04T00:00:00Z"),       // no such column
      {"", "i1", "u-ana", activity::TitleChanged{"a", "b"}, at("2024-01-05T00:00:00Z"), "app"},
  };
  TaskStateHistory h = task_state_history(activities, columns);
  ASSERT_EQ(h.size(), 1u);
  const auto& entries = h.at("i1");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].kind, StateKind::Started);
  EXPECT_EQ(entries[1].kind, StateKind::Completed);
  // Completed and Canceled share one instant, and the order of the input decides that Canceled is
  // the later state. The other tests with equal times build on this.
  EXPECT_EQ(entries[2].kind, StateKind::Canceled);
  EXPECT_EQ(entries[2].at, at("2024-01-03T00:00:00Z"));
}

TEST(Burndown, TwoWeeksFromMondayGiveFifteenMidnights) {
  // From 1 to 15 January is 14 days, and both ends are drawn: days 0 to 14, which makes 15 points.
  Cycle c = cycle("c1", 1, "2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z");
  auto chart = burndown_points({}, c, {}, at("2024-01-05T12:00:00Z"));
  ASSERT_TRUE(chart);
  ASSERT_EQ(chart->days.size(), 15u);
  for (std::size_t d = 0; d < 15; ++d) {
    EXPECT_EQ(chart->days[d].day, static_cast<std::int64_t>(d));
    EXPECT_EQ(chart->days[d].at, *c.starts_at.plus_seconds(static_cast<std::int64_t>(d) * 86'400));
    EXPECT_EQ(chart->days[d].projected, d >= 5) << d;  // day 4 started before now, day 5 after
  }
  // An end before the start draws the first day only.
  auto backwards = burndown_points({}, cycle("c1", 1, "2024-01-15T00:00:00Z", "2024-01-01T00:00:00Z"), {}, c.ends_at);
  ASSERT_TRUE(backwards);
  EXPECT_EQ(backwards->days.size(), 1u);
}

TEST(Burndown, ScopeAndDoneFollowCreationAndMovesDayByDay) {
  Cycle c = cycle("c1", 1, "2024-01-01T00:00:00Z", "2024-01-08T00:00:00Z");
  // The first four tasks created by the start, leaving out "other" in its different cycle, give a
  // scope of 4. "late" is created one second before 3 January, so it joins on day 1 and makes it
  // 5. Canceled and archived tasks stay in scope.
  std::vector<Issue> tasks = {
      task("early", "2023-12-20T00:00:00Z"),     // before the start, moved in later: in scope throughout
      task("at-start", "2024-01-01T00:00:00Z"),  // at the start counts as started with
      task("late", "2024-01-02T23:59:59Z"),      // in scope from day 1
      task("cancel", "2023-12-20T00:00:00Z"),
      task("archived", "2023-12-20T00:00:00Z"),
      task("other", "2023-12-20T00:00:00Z", "c2"),
  };
  tasks[4].archived_at = at("2024-01-02T00:00:00Z");
  const std::vector<Activity> activities = {
      moved("early", "Done", "2024-01-04T10:00:00Z"),    // done on day 3 ...
      moved("early", "Doing", "2024-01-06T01:00:00Z"),   // ... and 4 only
      moved("cancel", "Canceled", "2024-01-02T00:00:00Z"),
      moved("archived", "Done", "2023-12-31T00:00:00Z"),  // done before the start: done from day 0
      moved("late", "Done", "2024-01-07T00:00:00Z"),
      moved("late", "Doing", "2024-01-07T00:00:00Z"),    // same instant, later row: not done
      moved("other", "Done", "2024-01-01T00:00:00Z"),
  };
  // The present is set to 3 January, yet moves after it still count in the series below.
  auto chart = burndown_points(tasks, c, task_state_history(activities, kColumns), at("2024-01-03T00:00:00Z"));
  ASSERT_TRUE(chart);
  EXPECT_EQ(column_of(*chart, &BurndownDay::scope), (std::vector<std::uint64_t>{4, 5, 5, 5, 5, 5, 5, 5}));
  // "archived" is done from day 0. "early" adds one on days 3 and 4 and leaves again on day 5,
  // when it is moved back. "late" adds nothing, as its second move at the same instant wins.
  EXPECT_EQ(column_of(*chart, &BurndownDay::done), (std::vector<std::uint64_t>{1, 1, 1, 2, 2, 1, 1, 1}));
  // Scope less done, day by day: 4 - 1 = 3 on day 0, 5 - 1 = 4 on day 1 and 5 - 2 = 3 on day 3.
  EXPECT_EQ(column_of(*chart, &BurndownDay::remaining), (std::vector<std::uint64_t>{3, 4, 4, 3, 3, 4, 4, 4}));
  EXPECT_EQ(chart->started_with, 4u);
  // "late" is the one task created after the start.
  EXPECT_EQ(chart->added_after_start, 1u);
}

// The day-by-day reading of the rule, task by task, to hold the sweep against.
Burndown plain_burndown(const std::vector<Issue>& tasks, const Cycle& c, const TaskStateHistory& h) {
  Burndown out;
  // Whole days between the two times, rounded down: 59 half-days give 29, and the loop then draws
  // days 0 to 29.
  std::int64_t days = (c.ends_at.seconds() - c.starts_at.seconds()) / 86'400;  // ends at or after the start
  for (std::int64_t d = 0; d <= days; ++d) {
    // A day closes at the next midnight, and that midnight belongs to the following day; the
    // comparisons below are therefore strict.
    Timestamp end = *c.starts_at.plus_seconds((d + 1) * 86'400);
    BurndownDay day;
    for (const Issue& t : tasks) {
      if (t.cycle_id != c.id) continue;
      if (t.created_at < end) ++day.scope;
      auto it = h.find(t.id);
      if (it == h.end()) continue;
      // Keeps the last entry before the day closes, which relies on the history being in time
      // order. With equal times the later entry wins.
      const StateEntry* last = nullptr;
      for (const auto& e : it->second)
        if (e.at < end) last = &e;
      if (last && last->kind == StateKind::Completed) ++day.done;
    }
    // Scope and done are the only counts filled in, so the comparison must leave the other fields
    // out.
    out.days.push_back(day);
  }
  return out;
}

TEST(Burndown, TheSweepAgreesWithTheDayByDayRule) {
  // A fixed seed gives a build the same data on each run, so a failing round can be repeated by
  // its number.
  std::mt19937 rng(7);
  const Timestamp start = at("2024-03-01T00:00:00Z");
  // Half-day steps land on day boundaries often; a nanosecond either way
  // decides which day sees the change.
  auto some_time = [&] {
    // From 10 half-days before the start to 69 after it, so some tasks and moves precede the cycle
    // and some follow its end.
    auto half_days = static_cast<std::int64_t>(rng() % 80) - 10;
    // Taking off one second and adding 999,999,999 nanoseconds gives the instant just before the
    // boundary; with neither change the time lies exactly on it.
    return Timestamp::from_parts(start.seconds() + half_days * 43'200 - static_cast<std::int64_t>(rng() % 2),
                                 rng() % 2 == 0 ? 0 : 999'999'999);
  };
  for (int round = 0; round < 40; ++round) {
    // The cycle lasts 0 to 59 half-days and so never ends before it starts, as plain_burndown
    // requires. The odd nanoseconds at the end must not add a day.
    Timestamp ends = Timestamp::from_parts(start.seconds() + static_cast<std::int64_t>(rng() % 60) * 43'200, rng() % 9);
    Cycle c{"c1", "t1", 1, std::nullopt, start, ends, std::nullopt};
    std::vector<Issue> tasks;
    std::vector<Activity> activities;
    for (int i = 0; i < 30; ++i) {
      Issue t;
      t.id = "i" + std::to_string(i);
      t.created_at = some_time();
      // About one task in five belongs to a different cycle and must not be counted, although it
      // has moves too.
      t.cycle_id = rng() % 5 == 0 ? "c2" : "c1";
      tasks.push_back(t);
      // Zero to four moves, so some tasks have no history at all.
      for (unsigned m = rng() % 5; m > 0; --m) {
        activities.push_back(Activity{"", t.id, "u-ana",
                                      activity::StateChanged{std::nullopt, kColumns[rng() % kColumns.size()].name, {}},
                                      some_time(), "app"});
      }
    }
    // A stable sort keeps moves of the same instant in the order they were made, and that order
    // decides which one is last.
    std::ranges::stable_sort(activities, {}, &Activity::created_at);
    TaskStateHistory h = task_state_history(activities, kColumns);
    auto chart = burndown_points(tasks, c, h, start);
    // Both counts read the same history, so a difference can come only from the counting itself.
    Burndown plain = plain_burndown(tasks, c, h);
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->days.size(), plain.days.size()) << round;
    EXPECT_EQ(column_of(*chart, &BurndownDay::scope), column_of(plain, &BurndownDay::scope)) << round;
    EXPECT_EQ(column_of(*chart, &BurndownDay::done), column_of(plain, &BurndownDay::done)) << round;
  }
}

TEST(Burndown, ACycleTooLongOrTooLateIsNotCharted) {
  struct Case {
    const char* starts;
    const char* ends;
    std::optional<std::size_t> days;
  };
  // Ten years from 2024 hold three leap days, 3,653 days in total; seven more make 3,660, drawn as
  // 3,661 points. One day more gives no chart at all, not a shortened one.
  const Case cases[] = {
      {"2024-01-01T00:00:00Z", "2034-01-08T00:00:00Z", 3661},  // 3,660 days: the longest drawn
      {"2024-01-01T00:00:00Z", "2034-01-09T00:00:00Z", std::nullopt},
      {"2024-01-01T00:00:00Z", "9999-12-31T00:00:00Z", std::nullopt},
  };
  for (const Case& k : cases) {
    auto chart = burndown_points({}, cycle("c1", 1, k.starts, k.ends), {}, at(k.starts));
    ASSERT_EQ(chart.has_value(), k.days.has_value()) << k.ends;
    if (chart) {
      EXPECT_EQ(chart->days.size(), *k.days);
    }
  }
  // Days past the last year a time holds (a file from an earlier build).
  Cycle last = cycle("c1", 1, "2024-01-01T00:00:00Z", "2024-01-02T00:00:00Z");
  last.starts_at = Timestamp::from_civil(Timestamp::kMaxYear, 12, 30, 0, 0).value();
  last.ends_at = Timestamp::from_civil(Timestamp::kMaxYear, 12, 31, 0, 0).value();
  // The second day would close at the first midnight after kMaxYear, a time that cannot be held,
  // so the result is empty.
  EXPECT_FALSE(burndown_points({}, last, {}, last.starts_at));
}

TEST(ChosenCycle, TheRunningOneElseTheOneThatEndedLast) {
  const Timestamp now = at("2024-02-10T00:00:00Z");
  std::vector<Cycle> cycles = {
      cycle("next", 4, "2024-02-20T00:00:00Z", "2024-03-01T00:00:00Z"),
      cycle("now", 3, "2024-02-05T00:00:00Z", "2024-02-19T00:00:00Z"),
      cycle("old", 2, "2024-01-20T00:00:00Z", "2024-02-03T00:00:00Z"),
  };
  EXPECT_EQ(chosen_cycle(cycles, now)->id, "now");
  cycles[1].completed_at = at("2024-02-09T00:00:00Z");  // finished early: no longer running
  // With none running, the greatest end time decides, even one still ahead: "next" has not begun
  // on 10 February, but ends last.
  EXPECT_EQ(chosen_cycle(cycles, now)->id, "next");
  cycles[0].ends_at = cycles[1].ends_at;  // equal ends: the last in load order
  EXPECT_EQ(chosen_cycle(cycles, now)->id, "now");
  // An empty list gives a null pointer, so a caller has to check before using the result.
  EXPECT_EQ(chosen_cycle({}, now), nullptr);
  // Without a name the number serves as the title.
  EXPECT_EQ(cycle_display_name(cycles[2]), "Cycle 2");
  cycles[2].name = "Polish";
  EXPECT_EQ(cycle_display_name(cycles[2]), "Polish");
}

TEST(Pace, AveragesFinishedCyclesOnly) {
  const Timestamp now = at("2024-03-01T00:00:00Z");
  std::vector<Cycle> cycles = {
      cycle("c4", 4, "2024-02-20T00:00:00Z", "2024-03-05T00:00:00Z"),  // in progress
      cycle("c3", 3, "2024-02-01T00:00:00Z", "2024-02-15T00:00:00Z"),
      cycle("c2", 2, "2024-01-15T00:00:00Z", "2024-02-01T00:00:00Z"),
      cycle("c1", 1, "2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z"),
  };
  std::map<std::string, std::uint64_t> done = {{"c4", 9}, {"c3", 4}, {"c2", 6}, {"c1", 8}};
  Pace pace = velocity_summary(cycles, done, now);
  ASSERT_EQ(pace.cycles.size(), 4u);
  EXPECT_TRUE(pace.cycles[0].in_progress);
  EXPECT_EQ(pace.cycles[1].name, "Cycle 3");
  // The three finished cycles give (4 + 6 + 8) / 3 = 6. The 9 tasks of c4 are listed in the
  // summary but kept out of the average while it runs.
  EXPECT_DOUBLE_EQ(pace.average, 6);
  EXPECT_EQ(pace.from_cycles, 3u);
  EXPECT_TRUE(pace.enough);

  done.erase("c1");               // a cycle without a count completed nothing
  cycles[0].completed_at = now;  // completed early counts though its end is ahead
  pace = velocity_summary(cycles, done, now);
  EXPECT_EQ(pace.from_cycles, 4u);
  EXPECT_EQ(pace.cycles[3].completed, 0u);
  // The zero of c1 is part of the average, which becomes 19 / 4 = 4.75.
  EXPECT_DOUBLE_EQ(pace.average, (9 + 4 + 6 + 0) / 4.0);
  // Skipping two entries leaves c2 and c1, and two finished cycles are too few for a pace where
  // three were enough.
  EXPECT_FALSE(velocity_summary(std::span(cycles).subspan(2), done, now).enough);
}

TEST(CycleTime, FromFirstStartToTheLastRunOfCompletion) {
  // "again" is reopened once, so its first completion is passed over: the time runs from its first
  // start to the beginning of the last run, 1 to 3 January. Tasks never started, no longer done or
  // canceled give no sample.
  const std::vector<Activity> activities = {
      moved("again", "Doing", "2024-01-01T00:00:00Z"), moved("again", "Done", "2024-01-01T10:00:00Z"),
      moved("again", "Doing", "2024-01-02T00:00:00Z"), moved("again", "Done", "2024-01-03T00:00:59Z"),
      moved("again", "Done", "2024-01-03T05:00:00Z"),  // still the same run of completion
      moved("never-started", "Done", "2024-01-02T00:00:00Z"),
      moved("reopened", "Doing", "2024-01-01T00:00:00Z"), moved("reopened", "Done", "2024-01-01T01:00:00Z"),
      moved("reopened", "Todo", "2024-01-01T02:00:00Z"),
      moved("canceled", "Doing", "2024-01-01T00:00:00Z"), moved("canceled", "Canceled", "2024-01-01T01:00:00Z"),
      moved("quick", "Doing", "2024-01-01T00:00:00Z"), moved("quick", "Done", "2024-01-01T01:30:00Z"),
      moved("future", "Doing", "2024-01-01T00:00:00Z"), moved("future", "Done", "2024-02-01T00:00:00Z"),
  };
  // "future" is completed after this moment and is left out, which leaves two samples.
  CycleTime ct = cycle_time_stats(task_state_history(activities, kColumns), at("2024-01-10T00:00:00Z"));
  ASSERT_EQ(ct.samples.size(), 2u);
  EXPECT_EQ(ct.samples[0].issue_id, "quick");
  EXPECT_DOUBLE_EQ(ct.samples[0].hours, 1.5);
  EXPECT_EQ(ct.samples[1].issue_id, "again");
  EXPECT_DOUBLE_EQ(ct.samples[1].hours, 48.0);  // 59 seconds past whole minutes are dropped
  EXPECT_EQ(ct.samples[1].finished_at, at("2024-01-03T00:00:59Z"));
  // The middle of two samples is their mean: (1.5 + 48) / 2 = 24.75.
  EXPECT_DOUBLE_EQ(ct.median_hours, 24.75);
}

TEST(Percentile, InterpolatesBetweenNeighbouringRanks) {
  const std::vector<double> four = {1, 2, 3, 4};
  EXPECT_DOUBLE_EQ(percentile(four, 0.5), 2.5);
  // The rank is 0.9 * (4 - 1) = 2.7, so the result lies 0.7 of the way from the third value to the
  // fourth: 3 + 0.7 = 3.7. The lists here are in ascending order.
  EXPECT_DOUBLE_EQ(percentile(four, 0.9), 3.7);
  EXPECT_DOUBLE_EQ(percentile(std::vector<double>{5}, 0.9), 5);
  // No values give 0 rather than an error.
  EXPECT_DOUBLE_EQ(percentile({}, 0.5), 0);
  EXPECT_DOUBLE_EQ(percentile(std::vector<double>{1, 3, 10}, 0.5), 3);
}

TEST(Workload, OpenWorkPerOwnerMostFirst) {
  const Timestamp now = at("2024-03-10T12:00:00Z");
  // The creation date is the same for these tasks; they differ in column and owner.
  auto owned = [](std::string id, std::string state, std::optional<std::string> owner) {
    Issue t = task(std::move(id), "2024-03-01T00:00:00Z");
    t.state_id = std::move(state);
    t.assignee_id = std::move(owner);
    return t;
  };
  std::vector<Issue> tasks = {
      owned("b1", "s-todo", "u-ben"),      owned("b2", "s-doing", "u-ben"),   owned("b3", "s-gone", "u-ben"),
      owned("a1", "s-backlog", "u-ana"),   owned("a2", "s-doing", "u-ana"),   owned("a3", "s-todo", "u-ana"),
      owned("a4", "s-done", "u-ana"),      owned("a5", "s-canceled", "u-ana"), owned("a6", "s-todo", "u-ana"),
      owned("n1", "s-doing", std::nullopt), owned("c1", "s-todo", "u-cai"),
  };
  // These positions follow the list above: 3 is a1, 6 is a4, 8 is a6 and 10 is c1. A task inserted
  // earlier in the list would shift them.
  tasks[3].due_date = at("2024-03-09T00:00:00Z");  // overdue
  tasks[6].due_date = at("2024-03-09T00:00:00Z");  // done: counts nowhere
  tasks[8].archived_at = now;
  tasks[10].due_date = now;  // due this instant: not yet overdue
  Workload w = workload_summary(tasks, kinds(), now);
  ASSERT_EQ(w.people.size(), 3u);
  auto expect = [](const PersonLoad& p, std::string id, std::uint64_t open, std::uint64_t doing, std::uint64_t late) {
    EXPECT_EQ(p.user_id, id);
    EXPECT_EQ(p.open, open) << id;
    EXPECT_EQ(p.in_progress, doing) << id;
    EXPECT_EQ(p.overdue, late) << id;
  };
  // a1, a2 and a3 remain for u-ana, since a4 is done, a5 canceled and a6 archived.
  expect(w.people[0], "u-ana", 3, 1, 1);  // three each: by user id
  expect(w.people[1], "u-ben", 3, 1, 0);  // an unknown column is open, not in progress
  expect(w.people[2], "u-cai", 1, 0, 0);
  // The task without an owner is counted here and adds no entry to the people.
  EXPECT_EQ(w.unowned, 1u);
}

TEST(Observations, HoldTasksAgainstTheirBranches) {
  const Timestamp now = at("2024-03-10T00:00:00Z");
  // 604,800 seconds are exactly seven days, the first moment at which "stale" is reported; "fresh"
  // is one second short of it.
  const Timestamp week_ago = *now.plus_seconds(-604'800);
  auto at_state = [&](std::string id, std::string state, Timestamp updated) {
    Issue t = task(std::move(id), "2024-01-01T00:00:00Z");
    t.state_id = std::move(state);
    t.updated_at = updated;
    return t;
  };
  std::vector<Issue> tasks = {
      at_state("stale", "s-doing", week_ago),
      at_state("fresh", "s-doing", *week_ago.plus_seconds(1)),
      at_state("underway", "s-todo", now),
      at_state("landed", "s-done", now),
      at_state("unpushed", "s-done", now),
      at_state("ahead", "s-done", now),
      at_state("gone", "s-done", now),
      at_state("archived", "s-doing", week_ago),
      at_state("elsewhere", "s-other-team", week_ago),
  };
  tasks[7].archived_at = now;
  std::map<std::string, std::string> refs;
  // The reference follows the position, so "stale" is ENG-1 and "gone" is ENG-7. The links below
  // depend on this order.
  for (std::size_t i = 0; i < tasks.size(); ++i) refs[tasks[i].id] = "ENG-" + std::to_string(i + 1);
  refs["underway"] = "eng-3";  // references match whatever their case
  auto link = [](std::string ref, std::string name, bool published, std::int64_t ahead, bool gone) {
    return BranchLink{std::move(ref), BranchInfo{std::move(name), "", published, ahead, 0, gone}};
  };
  // ENG-1, ENG-2, ENG-8 and ENG-9 have no branch. The branch of ENG-7 is unpublished and ahead,
  // but its upstream is gone, so it is not remarked on.
  const std::vector<BranchLink> links = {
      link("ENG-3", "ana/eng-3-start", true, 2, false), link("ENG-4", "eng-4", true, 0, false),
      link("ENG-5", "eng-5", false, 0, false),          link("ENG-6", "eng-6", true, 1, false),
      link("ENG-7", "eng-7", false, 3, true),
  };
  auto found = issue_observations(tasks, kinds(), links, refs, now);
  struct Want {
    std::string id;
    Finding finding;
    std::optional<std::string> branch;
    std::int64_t days, commits;
  };
  // The findings keep the order of the tasks. "landed" is missing because its branch is published
  // with nothing ahead, and "elsewhere" because its column has no known kind.
  const std::vector<Want> want = {
      {"stale", Finding::NothingToShow, std::nullopt, 7, 0},
      {"underway", Finding::AlreadyUnderway, "ana/eng-3-start", 0, 2},
      {"unpushed", Finding::NeverLanded, "eng-5", 0, 0},
      {"ahead", Finding::NeverLanded, "eng-6", 0, 1},
  };
  ASSERT_EQ(found.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(found[i].issue_id, want[i].id);
    EXPECT_EQ(found[i].finding, want[i].finding) << want[i].id;
    EXPECT_EQ(found[i].branch, want[i].branch) << want[i].id;
    EXPECT_EQ(found[i].days, want[i].days) << want[i].id;
    EXPECT_EQ(found[i].commits, want[i].commits) << want[i].id;
  }
  // Without any branch in the project, stale work is not remarked on.
  EXPECT_TRUE(issue_observations(std::span(tasks).first(2), kinds(), links, refs, now).empty());
  EXPECT_TRUE(issue_observations(tasks, {}, links, refs, now).empty());
}

}  // namespace
}  // namespace wenlo
