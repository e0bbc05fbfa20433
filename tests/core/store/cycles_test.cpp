/*
 * Takes cycles from creation to completion: date rules, numbering per team, the active cycle, task
 * counts, placing tasks, and the roll-over of unfinished work when a cycle is finished. Most
 * cycles are made through create_cycle; raw SQL is kept for states it would refuse, such as
 * overlaps, and for finishing a cycle without the roll-over. Most refusals are paired with a
 * journal size taken beforehand, since an unchanged size shows that nothing was recorded for sync.
 */
#include "core/json/value_tree.hpp"
#include "core/records/cycles.hpp"

#include <gtest/gtest.h>

#include "core/model/planning.hpp"
#include "core/records/issue_reads.hpp"
#include "core/store/plan_fixture.hpp"

namespace wenlo {
namespace {

class CyclesTest : public test::PlanFixture {
 protected:
  // Hands back the raw result, so that a refusal can be examined; add() below is for cycles that
  // must be accepted.
  Result<Cycle> create(const std::string& starts, const std::string& ends, std::optional<std::string> name = {},
                       const std::string& team = kTeam) {
    return create_cycle(store(), CreateCycleArgs{team, std::move(name), at(starts), at(ends)});
  }
  // A refusal is reported as a test failure and an empty Cycle is returned, so the test carries on
  // without reading the value of a failed result.
  Cycle add(const std::string& starts, const std::string& ends, std::optional<std::string> name = {},
            const std::string& team = kTeam) {
    auto c = create(starts, ends, std::move(name), team);
    EXPECT_TRUE(c) << c.error().display();
    return c.value_or(Cycle{});
  }
  // Marks the row finished without going through complete_cycle, so its tasks stay where they are
  // and no following cycle is made.
  void finish(const Cycle& c) { exec("UPDATE cycles SET completed_at = ends_at WHERE id = '" + c.id + "'"); }
  // Writes the link directly, leaving no history or journal entry. The roll-over checks depend on
  // this when they expect exactly one of each per moved task.
  void put(const std::string& task, const Cycle& c) {
    exec("UPDATE issues SET cycle_id = '" + c.id + "' WHERE id = '" + task + "'");
  }
  std::string cycle_of(const std::string& task) {
    auto id = load_issue(store(), task).value().cycle_id;
    return id.value_or("none");
  }
};

TEST_F(CyclesTest, OpenCyclesMayTouchButNotOverlap) {
  Cycle first = add("2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z");
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.name, std::nullopt);
  EXPECT_EQ(first.completed_at, std::nullopt);
  auto entries = journal("cycles", first.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  EXPECT_EQ(entries[0].fields, json::to_value(first));
  EXPECT_EQ(json::to_value(load_cycle(store(), first.id).value()), json::to_value(first));

  const std::string overlap = "Those dates overlap cycle 1. Cycles run one after another.";
  // A cycle covers its start but not its end. Sharing the instant 2024-01-15T00:00:00Z with the
  // first cycle is accepted, while starting one millisecond earlier is refused. An empty refused
  // means the creation must succeed.
  struct Case {
    const char* starts;
    const char* ends;
    std::optional<std::string> refused;
  };
  // Order matters: the first two cases succeed and stay as cycles 2 and 3, so the later ones meet
  // all three. The third case overlaps cycles 1 and 2, the fourth 1 and 3, and the sixth all of
  // them, yet each message names cycle 1.
  const Case cases[] = {
      {"2024-01-15T00:00:00Z", "2024-01-29T00:00:00Z", std::nullopt},  // starts as the first ends
      {"2023-12-18T00:00:00Z", "2024-01-01T00:00:00Z", std::nullopt},  // ends as the first starts
      {"2024-01-14T23:59:59.999Z", "2024-01-20T00:00:00Z", overlap},
      {"2023-12-20T00:00:00Z", "2024-01-01T00:00:00.001Z", overlap},
      {"2024-01-05T00:00:00Z", "2024-01-06T00:00:00Z", overlap},  // inside it
      {"2023-12-01T00:00:00Z", "2024-03-01T00:00:00Z", overlap},  // around it
      {"2024-03-01T00:00:00Z", "2024-03-01T00:00:00Z", "A cycle has to end after it starts."},
      {"2024-03-02T00:00:00Z", "2024-03-01T00:00:00Z", "A cycle has to end after it starts."},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because the accepted ones lengthen the journal.
    const std::int64_t before = journal_size();
    auto got = create(c.starts, c.ends);
    if (!c.refused) {
      EXPECT_TRUE(got) << c.starts << ": " << got.error().display();
      continue;
    }
    ASSERT_FALSE(got) << c.starts;
    expect_error(got.error(), ErrorKind::Invalid, *c.refused);
    EXPECT_EQ(journal_size(), before);
  }
  // The first cycle plus the two accepted cases; the six refused ones left no row.
  EXPECT_EQ(query_integer("SELECT count(*) FROM cycles"), 3);
  // A finished cycle no longer stands in the way.
  finish(first);
  // These dates lie inside cycle 1, which is finished and so ignored by the overlap check. It
  // still counts for numbering, and the refused attempts used up no numbers, hence 4.
  EXPECT_EQ(add("2024-01-05T00:00:00Z", "2024-01-06T00:00:00Z").number, 4);
  // An unknown team comes back as a Db error, not as NotFound.
  EXPECT_EQ(create("2024-01-01T00:00:00Z", "2024-01-02T00:00:00Z", std::nullopt, "t9").error().kind(), ErrorKind::Db);
}

TEST_F(CyclesTest, NumbersRisePerTeamAndListsRunLatestStartFirst) {
  add_second_team();
  Cycle a = add("2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z");
  Cycle b = add("2024-02-01T00:00:00Z", "2024-02-15T00:00:00Z", "Spring");
  // The same dates as the first cycle of the other team: both the overlap check and the numbering
  // are kept per team, so this is accepted as number 1.
  Cycle other = add("2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z", std::nullopt, "t2");
  // Fills the gap between the first two exactly. Numbers follow creation and not dates, so it gets
  // 3 although it starts before cycle 2.
  Cycle c = add("2024-01-15T00:00:00Z", "2024-02-01T00:00:00Z");
  EXPECT_EQ(a.number, 1);
  EXPECT_EQ(b.number, 2);
  EXPECT_EQ(other.number, 1);
  EXPECT_EQ(c.number, 3);
  finish(a);
  std::vector<std::int64_t> numbers;
  // Kept in a named vector, because looping straight over value() of a temporary result could
  // leave the loop reading destroyed storage.
  const std::vector<Cycle> cycles = load_cycles(store(), kTeam).value();
  for (const Cycle& cycle : cycles) numbers.push_back(cycle.number);
  // By start, latest first: 1 February is cycle 2, 15 January is 3 and 1 January is 1. The
  // finished cycle stays in the list and the other team's is absent.
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{2, 3, 1}));
  expect_error(load_cycle(store(), "c9").error(), ErrorKind::NotFound, "cycle c9");
}

TEST_F(CyclesTest, TheActiveCycleRunsFromItsStartUpToItsEnd) {
  Cycle jan = add("2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z");
  Cycle feb = add("2024-02-01T00:00:00Z", "2024-02-15T00:00:00Z");
  // Two open cycles over one moment arrive only from elsewhere.
  exec(
      "INSERT INTO cycles (id, team_id, number, starts_at, ends_at) VALUES "
      "('late', 't1', 9, '2024-02-10 00:00:00+00:00', '2024-02-20 00:00:00+00:00')");
  struct Case {
    const char* moment;
    std::optional<std::string> active;
  };
  // The start belongs to the cycle and the end does not, so 15 January falls into the gap before
  // February. On 12 February both open cycles cover the moment, and the one that started later, on
  // the 10th, is chosen.
  const Case cases[] = {
      {"2023-12-31T23:59:59Z", std::nullopt}, {"2024-01-01T00:00:00Z", jan.id},
      {"2024-01-14T23:59:59.9Z", jan.id},     {"2024-01-15T00:00:00Z", std::nullopt},
      {"2024-02-05T00:00:00Z", feb.id},       {"2024-02-12T00:00:00Z", std::string("late")},
  };
  for (const Case& c : cases) {
    auto got = load_active_cycle(store(), kTeam, at(c.moment));
    ASSERT_TRUE(got) << c.moment;
    EXPECT_EQ(*got ? std::optional<std::string>((*got)->id) : std::nullopt, c.active) << c.moment;
  }
  // Finishing takes a cycle out of consideration even for a moment within its dates.
  finish(jan);
  EXPECT_EQ(load_active_cycle(store(), kTeam, at("2024-01-05T00:00:00Z")).value(), std::nullopt);
  add_second_team();
  EXPECT_EQ(load_active_cycle(store(), "t2", at("2024-01-05T00:00:00Z")).value(), std::nullopt);
}

TEST_F(CyclesTest, TheSummaryCountsOpenTasksAndThoseAddedAfterTheStart) {
  Cycle cycle = add("2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z");
  CycleCounts empty = cycle_summary(store(), cycle.id).value();
  // A cycle without tasks gives zeros and no error. The counts are unsigned, so one sum is enough
  // to check all four.
  EXPECT_EQ(empty.total + empty.done + empty.in_progress + empty.added_after_start, 0u);
  struct Task {
    const char* id;
    const char* state;
    const char* created_at;
  };
  // Creation times are compared with the cycle's start down to the microsecond: "done" was created
  // 0.000001 seconds after it and counts as added later.
  const Task tasks[] = {
      {"early", kBacklog, "2023-12-30 00:00:00+00:00"},    {"at-start", kTodo, "2024-01-01 00:00:00+00:00"},
      {"later", kDoing, "2024-01-02 00:00:00+00:00"},      {"done", kDone, "2024-01-01 00:00:00.000001+00:00"},
      {"dropped", kCanceled, "2023-12-01 00:00:00+00:00"}, {"archived", kDoing, "2024-01-03 00:00:00+00:00"},
  };
  std::int64_t n = 0;
  for (const Task& t : tasks) {
    insert_task(t.id, ++n, t.state);
    exec(std::string("UPDATE issues SET created_at = '") + t.created_at + "' WHERE id = '" + t.id + "'");
    put(t.id, cycle);
  }
  // This task is in progress and was created after the start, so if archived tasks were counted,
  // the total would be 6, those in progress 2 and those added later 3.
  exec("UPDATE issues SET archived_at = '2024-01-04 00:00:00+00:00' WHERE id = 'archived'");
  CycleCounts counts = cycle_summary(store(), cycle.id).value();
  EXPECT_EQ(counts.total, 5u);
  // A canceled task counts as done: "done" and "dropped" make the two.
  EXPECT_EQ(counts.done, 2u);
  EXPECT_EQ(counts.in_progress, 1u);
  EXPECT_EQ(counts.added_after_start, 2u);  // "later" and "done"; "at-start" is not after it
  expect_error(cycle_summary(store(), "c9").error(), ErrorKind::NotFound, "cycle c9");
}

TEST_F(CyclesTest, PuttingATaskInACycleRecordsTheLabelsOnlyWhenItChanges) {
  add_second_team();
  // These two only take numbers 1 and 2, so that the unnamed cycle after them is labelled "Cycle
  // 3".
  add("2023-01-01T00:00:00Z", "2023-01-02T00:00:00Z");
  add("2023-02-01T00:00:00Z", "2023-02-02T00:00:00Z");
  Cycle third = add("2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z");
  // An empty name is still a name. The label stays empty and does not fall back to "Cycle 4",
  // which only a cycle with no name at all would get.
  Cycle blank = add("2024-01-15T00:00:00Z", "2024-01-29T00:00:00Z", "");
  Cycle theirs = add("2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z", std::nullopt, "t2");
  insert_task("i1", 1);
  using activity::CycleChanged;
  struct Case {
    const char* what;
    std::optional<std::string> to;
    std::optional<std::string> activity;
  };
  // Each case starts from where the one before left the task, so the order fixes the "from" side
  // of each history line. Placing the task where it already is expects no history at all.
  const Case cases[] = {
      {"into cycle 3", third.id, text_of(CycleChanged{std::nullopt, "Cycle 3"})},
      {"the same again", third.id, std::nullopt},
      {"into a cycle named empty", blank.id, text_of(CycleChanged{"Cycle 3", ""})},
      {"out of it", std::nullopt, text_of(CycleChanged{"", std::nullopt})},
  };
  for (const Case& c : cases) {
    // Left empty, it takes the task out of its cycle. Otherwise it is a view into the case's own
    // string, which outlives the call.
    std::optional<std::string_view> target;
    if (c.to) target = *c.to;
    json::Value fields = json::Value::object();
    // Leaving a cycle is expressed as an explicit null for cycleId and not by omitting the key.
    fields["cycleId"] = c.to ? json::Value(*c.to) : json::Value();
    Issue task = expect_placed(
        c.what, [&] { return set_issue_cycle(store(), "i1", kBen, target); }, c.activity, fields);
    EXPECT_EQ(task.cycle_id, c.to) << c.what;
  }
  // The history's stored form names a missing side as null.
  EXPECT_EQ(text_of(CycleChanged{std::nullopt, "Cycle 3"}), R"({"kind":"cycleChanged","from":null,"to":"Cycle 3"})");

  const std::int64_t before = journal_size();
  struct Refused {
    const char* task;
    std::string cycle;
    ErrorKind kind;
    std::string text;
  };
  const Refused refused[] = {
      {"i1", theirs.id, ErrorKind::Invalid, "That cycle belongs to a different team."},
      {"i1", "c9", ErrorKind::NotFound, "cycle c9"},
      {"i9", third.id, ErrorKind::NotFound, "task i9"},
  };
  for (const Refused& r : refused) {
    expect_refused(set_issue_cycle(store(), r.task, kAna, r.cycle), r.kind, r.text);
  }
  EXPECT_EQ(journal_size(), before);
  // The last accepted case took the task out of its cycle, so "none" shows that no refused move
  // stuck.
  EXPECT_EQ(cycle_of("i1"), "none");
}

// Starts each test with a named two-week cycle holding six tasks: three unfinished, two closed and
// one archived while still in progress. Only the first three may move when the cycle is finished.
class FinishingCycleTest : public CyclesTest {
 protected:
  void SetUp() override {
    CyclesTest::SetUp();
    cycle_ = add("2024-01-01T00:00:00Z", "2024-01-15T00:00:00Z", "Sprint");
    const char* tasks[][2] = {{"todo", kTodo}, {"doing", kDoing},      {"backlog", kBacklog},
                              {"done", kDone}, {"dropped", kCanceled}, {"shelved", kDoing}};
    std::int64_t n = 0;
    for (const auto& [id, state] : tasks) {
      ++n;
      insert_task(id, n, state, "a" + std::to_string(n));
      put(id, cycle_);
    }
    exec("UPDATE issues SET archived_at = '2024-01-10 00:00:00+00:00' WHERE id = 'shelved'");
  }
  // The unfinished open tasks, each moved with its history and journal entry.
  void expect_rolled_over_to(const std::string& next) {
    for (const char* id : {"todo", "doing", "backlog"}) {
      EXPECT_EQ(cycle_of(id), next) << id;
      // Setting up the tasks writes neither history nor journal entries, so the single one found
      // here comes from the roll-over; two would mean the task was moved twice.
      EXPECT_EQ(history(id).size(), 1u) << id;
      EXPECT_EQ(journal("issues", id).size(), 1u) << id;
    }
    // Closed and archived tasks stay with the finished cycle, and nothing is journalled for them.
    for (const char* id : {"done", "dropped", "shelved"}) {
      EXPECT_EQ(cycle_of(id), cycle_.id) << id;
      EXPECT_TRUE(journal("issues", id).empty()) << id;
    }
    // The history of the moves must be credited to the user who finished the cycle.
    EXPECT_EQ(query_integer("SELECT count(*) FROM activities WHERE actor_id <> 'u-ben'"), 0);
  }
  Cycle cycle_;
};

TEST_F(FinishingCycleTest, WithNoLaterCycleItMakesOneAsLongRightAfterIt) {
  CycleCompletion done = complete_cycle(store(), cycle_.id, kBen).value();
  // "done" and "dropped" count as completed and three tasks roll over. The archived one is in
  // neither number, so the two add up to 5 of the 6 tasks.
  EXPECT_EQ(done.completed, 2u);
  EXPECT_EQ(done.rolled_over, 3u);
  ASSERT_TRUE(done.next_cycle);
  Cycle next = load_cycle(store(), *done.next_cycle).value();
  EXPECT_EQ(next.number, 2);
  EXPECT_EQ(next.name, std::nullopt);
  // The new cycle begins the instant the old one ends and copies its length: 1 to 15 January is 14
  // days, which leads to 29 January.
  EXPECT_EQ(next.starts_at, at("2024-01-15T00:00:00Z"));
  EXPECT_EQ(next.ends_at, at("2024-01-29T00:00:00Z"));
  EXPECT_EQ(next.completed_at, std::nullopt);
  expect_rolled_over_to(next.id);
  // The history uses labels: the given name for the old cycle, and "Cycle" with its number for the
  // new one, which has no name.
  EXPECT_EQ(history("todo"), std::vector<std::string>{text_of(activity::CycleChanged{"Sprint", "Cycle 2"})});

  Cycle finished = load_cycle(store(), cycle_.id).value();
  ASSERT_TRUE(finished.completed_at);
  auto entries = journal("cycles", cycle_.id);
  ASSERT_EQ(entries.size(), 2u);
  // Besides its insert, the finished cycle has one more entry, carrying completedAt and no other
  // field.
  EXPECT_EQ(entries[1].fields, json::Value::object({{"completedAt", json::to_value(finished)["completedAt"]}}));

  // Once finished, it stays so and nothing more is written.
  const std::int64_t before = journal_size();
  expect_refused(complete_cycle(store(), cycle_.id, kBen), ErrorKind::Conflict, "That cycle is already finished.");
  EXPECT_EQ(journal_size(), before);
  EXPECT_EQ(query_integer("SELECT count(*) FROM cycles"), 2);
  expect_error(complete_cycle(store(), "c9", kBen).error(), ErrorKind::NotFound, "cycle c9");
}

TEST_F(FinishingCycleTest, ItHandsTheWorkToTheNextOpenCycleEvenAfterAGap) {
  // Starts exactly where the finishing cycle ends and would be the nearest, but is itself finished
  // and so is passed over. It has to be finished before "gap" is added, since their dates overlap
  // and create_cycle would refuse.
  Cycle old = add("2024-01-15T00:00:00Z", "2024-01-20T00:00:00Z");
  finish(old);
  // Added before "gap" and so numbered lower, which shows that the next cycle is chosen by its
  // start and not by its number.
  Cycle far = add("2024-03-01T00:00:00Z", "2024-03-15T00:00:00Z");
  Cycle gap = add("2024-01-18T00:00:00Z", "2024-02-01T00:00:00Z");
  CycleCompletion done = complete_cycle(store(), cycle_.id, kBen).value();
  EXPECT_EQ(done.next_cycle, gap.id);
  EXPECT_EQ(done.rolled_over, 3u);
  expect_rolled_over_to(gap.id);
  // The four cycles set up above and no more: none is made when an open later one exists.
  EXPECT_EQ(query_integer("SELECT count(*) FROM cycles"), 4);
  (void)far;
}

TEST_F(FinishingCycleTest, AMadeCycleThatWouldOverlapStopsItBeforeAnythingMoves) {
  // Open and starting before the end (only from elsewhere): not a next
  // cycle, but in the way of the one to be made.
  exec(
      "INSERT INTO cycles (id, team_id, number, starts_at, ends_at) VALUES "
      "('odd', 't1', 7, '2024-01-10 00:00:00+00:00', '2024-01-16 00:00:00+00:00')");
  // The cycle to be made would run from 15 to 29 January, and cycle 7 lasts until the 16th, so
  // creating it is refused and the whole completion fails with it.
  expect_refused(complete_cycle(store(), cycle_.id, kBen), ErrorKind::Invalid,
                 "Those dates overlap cycle 7. Cycles run one after another.");
  for (const char* id : {"todo", "doing", "backlog"}) EXPECT_EQ(cycle_of(id), cycle_.id);
  EXPECT_EQ(load_cycle(store(), cycle_.id).value().completed_at, std::nullopt);
}

TEST(FollowingSpan, IsAsLongAsTheSpanAndCheckedAtTheEndOfTime) {
  auto t = [](std::int64_t s, std::uint32_t n) { return Timestamp::from_parts(s, n); };
  // The result is the end plus the length of the span: 200 + (200 - 100) = 300.
  EXPECT_EQ(end_of_following_span(t(100, 0), t(200, 0)).value(), t(300, 0));
  // The nanoseconds borrow from the seconds: 200.1 - 100.9 = 99.2, and 200.1 + 99.2 = 299.3.
  EXPECT_EQ(end_of_following_span(t(100, 900'000'000), t(200, 100'000'000)).value(), t(299, 300'000'000));
  // Here they carry: 200.7 - 100.1 = 100.6, and 200.7 + 100.6 = 301.3.
  EXPECT_EQ(end_of_following_span(t(100, 100'000'000), t(200, 700'000'000)).value(), t(301, 300'000'000));
  auto last = Timestamp::from_civil(Timestamp::kMaxYear, 12, 1, 0, 0).value();
  // A span from January to December of the last year would end in the year after it, which has to
  // come back as an error and not as a wrapped or clamped time.
  auto beyond = end_of_following_span(Timestamp::from_civil(Timestamp::kMaxYear, 1, 1, 0, 0).value(), last);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(beyond.error().display(), "The next cycle would end beyond the last date Wenlo can hold.");
}

}  // namespace
}  // namespace wenlo
