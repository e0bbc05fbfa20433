// Cycles, filing from templates and repeating work.
#include <gtest/gtest.h>

#include "core/messages/args.hpp"
#include "core/model/planning.hpp"
#include "core/records/cycles.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/templates.hpp"
#include "ops/cycle_ops.hpp"
#include "ops/planning_fixture.hpp"

namespace wenlo {
namespace {

// The helpers take the context as an argument because it carries the current time, which many of
// these results depend on. Tests set up with one context and then ask again at another moment.
class CycleOpsTest : public test::PlanningOps {
 protected:
  // Makes an unnamed cycle for the fixture's team and returns the result unopened, so that tests
  // can look at a refusal as well.
  Result<CycleSummary> cycle(OpsContext& ctx, std::string_view from, std::string_view to) {
    return create_cycle_with_summary(ctx, CreateCycleArgs{kTeam, std::nullopt, time(from), time(to)});
  }
  // Writes the column directly, which skips the team check of move_issue_to_cycle. The caller has
  // to pass a cycle of the task's own team.
  void put_in_cycle(const std::string& task, const std::string& cycle_id) {
    exec("UPDATE issues SET cycle_id = '" + cycle_id + "' WHERE id = '" + task + "'");
  }
  // The counter gives the templates of one test different names, T1, T2 and so on. They belong to
  // no team, only to the given workspace.
  Template make_template(OpsContext& ctx, IssueTemplate payload, std::string workspace = kWorkspace) {
    auto made = create_template(store(), workspace, std::nullopt, "T" + std::to_string(++templates_), payload);
    EXPECT_TRUE(made) << made.error().display();
    return made.value_or(Template{});
  }
  int templates_ = 0;
};

// The remainder is cut off, not rounded down. At 36 hours past the end, minus 1.5 days becomes -1
// where rounding down would give -2, and at 12 hours past it is 0 where rounding down would give
// -1.
TEST_F(CycleOpsTest, DaysLeftCountsWholeDaysTowardZero) {
  struct Case {
    const char* now;
    std::int64_t days;
  } cases[] = {
      {"2024-06-09T12:00:00Z", 1},   // 36 hours before the end
      {"2024-06-10T23:59:59Z", 0},   // a second before
      {"2024-06-11T12:00:00Z", 0},   // 12 hours after
      {"2024-06-12T12:00:00Z", -1},  // 36 hours after
      {"2024-06-11T23:59:59.5Z", 0}, // just under a day after
      {"2024-06-01T00:00:00Z", 10},
  };
  OpsContext setup = context();
  CycleSummary made = cycle(setup, "2024-06-01T00:00:00Z", "2024-06-11T00:00:00Z").value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    // The cycle is stored once and the figure is worked out at each reading, so only the time of
    // the context changes between cases.
    OpsContext ctx = at(c.now);
    auto listed = list_cycle_summaries(ctx, kTeam);
    ASSERT_TRUE(listed) << listed.error().display();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].days_left, c.days);
  }
  EXPECT_EQ(made.cycle.number, 1);
}

// The end of a cycle is not part of it, so the second may start on 8 June, the instant the first
// ends. The third starts on 14 June, inside the second, which runs until the 15th.
TEST_F(CycleOpsTest, CyclesRunOneAfterAnother) {
  OpsContext ctx = context();
  ASSERT_TRUE(cycle(ctx, "2024-06-01T00:00:00Z", "2024-06-08T00:00:00Z"));
  // Touching is fine; overlapping an open cycle is not; a finished one is out of the way.
  auto touching = cycle(ctx, "2024-06-08T00:00:00Z", "2024-06-15T00:00:00Z");
  ASSERT_TRUE(touching) << touching.error().display();
  auto overlap = cycle(ctx, "2024-06-14T00:00:00Z", "2024-06-20T00:00:00Z");
  ASSERT_FALSE(overlap);
  EXPECT_EQ(overlap.error().display(), "Those dates overlap cycle 2. Cycles run one after another.");
  // These dates lie clear of both existing cycles, so only the zero length can be the reason for
  // the refusal.
  EXPECT_EQ(cycle(ctx, "2024-07-01T00:00:00Z", "2024-07-01T00:00:00Z").error().display(),
            "A cycle has to end after it starts.");
  // The completion mark is all that changes. The dates refused above are then accepted, which
  // shows that only open cycles are compared.
  exec("UPDATE cycles SET completed_at = '2024-06-15 00:00:00+00:00' WHERE number = 2");
  EXPECT_TRUE(cycle(ctx, "2024-06-14T00:00:00Z", "2024-06-20T00:00:00Z"));
}

// The start instant counts and the end instant doesn't. Where two cycles touch, this leaves just
// the later one running at the shared instant.
TEST_F(CycleOpsTest, ACycleRunsFromItsStartUntilJustBeforeItsEnd) {
  OpsContext setup = context();
  ASSERT_TRUE(cycle(setup, "2024-06-01T00:00:00Z", "2024-06-08T00:00:00Z"));
  struct Case {
    const char* now;
    bool running;
  } cases[] = {{"2024-05-31T23:59:59Z", false}, {"2024-06-01T00:00:00Z", true}, {"2024-06-08T00:00:00Z", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    OpsContext ctx = at(c.now);
    auto running = running_cycle_summary(ctx, kTeam);
    ASSERT_TRUE(running) << running.error().display();
    EXPECT_EQ(running->has_value(), c.running);
  }
  // A team without cycles answers with an empty list and no running cycle, both as successes and
  // not as errors.
  OpsContext ctx = context();
  EXPECT_TRUE(list_cycle_summaries(ctx, "t2").value().empty());
  EXPECT_FALSE(running_cycle_summary(ctx, "t2").value());
}

TEST_F(CycleOpsTest, FinishingRollsUnfinishedWorkIntoANewCycleOnce) {
  OpsContext ctx = context();
  CycleSummary first = cycle(ctx, "2024-05-20T00:00:00Z", "2024-06-03T00:00:00Z").value();
  const char* states[] = {kBacklog, kTodo, kDoing, kDone, kCanceled, kTodo};
  for (int i = 0; i < 6; ++i) {
    std::string id = "i" + std::to_string(i + 1);
    insert_task(id, i + 1, states[i]);
    put_in_cycle(id, first.cycle.id);
  }
  archive_task("i6");
  auto done = finish_cycle(ctx, first.cycle.id);
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_EQ(done->completed, 2u);
  EXPECT_EQ(done->rolled_over, 3u);
  ASSERT_TRUE(done->next_cycle);
  // The new cycle starts where the old one ended and runs for the same length: 14 days from 20 May
  // to 3 June, so 3 June to 17 June. The number goes up by one and the name stays empty.
  Cycle next = load_cycle(store(), *done->next_cycle).value();
  EXPECT_EQ(next.number, 2);
  EXPECT_FALSE(next.name);
  EXPECT_EQ(next.starts_at, time("2024-06-03T00:00:00Z"));
  EXPECT_EQ(next.ends_at, time("2024-06-17T00:00:00Z"));
  EXPECT_EQ(count("issues WHERE cycle_id = '" + next.id + "'"), 3);
  // The done, the canceled and the archived task stay behind, so the old cycle keeps its record.
  EXPECT_EQ(count("issues WHERE cycle_id = '" + first.cycle.id + "'"), 3);

  // A finished cycle is refused, so its work can't be rolled over a second time.
  auto again = finish_cycle(ctx, first.cycle.id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), ErrorKind::Conflict);
  EXPECT_EQ(again.error().display(), "That cycle is already finished.");
}

// Finishing is not one transaction: the new cycle outlives the failure. The old one must not count
// as finished until all its tasks have moved, or the second run would be refused as a conflict.
TEST_F(CycleOpsTest, AFinishThatFailsPartWayCarriesOnWhenRunAgain) {
  OpsContext ctx = context();
  CycleSummary first = cycle(ctx, "2024-05-20T00:00:00Z", "2024-06-03T00:00:00Z").value();
  for (int i = 1; i <= 4; ++i) {
    insert_task("i" + std::to_string(i), i, kTodo, "a" + std::to_string(i));
    put_in_cycle("i" + std::to_string(i), first.cycle.id);
  }
  // The third move fails, after two tasks have gone on.
  exec("CREATE TABLE moves (n INTEGER); "
       "CREATE TRIGGER fail_third BEFORE UPDATE OF cycle_id ON issues WHEN NEW.cycle_id IS NOT OLD.cycle_id "
       "BEGIN INSERT INTO moves VALUES (1); "
       "SELECT RAISE(ABORT, 'third move') WHERE (SELECT count(*) FROM moves) = 3; END;");
  auto failed = finish_cycle(ctx, first.cycle.id);
  ASSERT_FALSE(failed);
  EXPECT_EQ(count("cycles"), 2);
  // The trigger has to go before the second run. With two moves on record, the next one would be
  // counted as the third and fail again.
  exec("DROP TRIGGER fail_third");

  auto done = finish_cycle(ctx, first.cycle.id);
  ASSERT_TRUE(done) << done.error().display();
  // Still two cycles: the second run goes on with the next cycle made by the first instead of
  // adding a third. All four tasks end up there, whichever run moved them.
  EXPECT_EQ(count("cycles"), 2);
  EXPECT_EQ(count("issues WHERE cycle_id = '" + *done->next_cycle + "'"), 4);
  EXPECT_TRUE(load_cycle(store(), first.cycle.id).value().completed_at);
}

TEST_F(CycleOpsTest, ATaskGoesOnlyIntoACycleOfItsTeam) {
  add_second_team();
  OpsContext ctx = context();
  CycleSummary ours = cycle(ctx, "2024-06-01T00:00:00Z", "2024-06-08T00:00:00Z").value();
  // Both cycles cover the same week, which is allowed because overlaps are checked within one
  // team.
  CycleSummary theirs =
      create_cycle_with_summary(ctx, CreateCycleArgs{"t2", "Theirs", time("2024-06-01T00:00:00Z"),
                                                     time("2024-06-08T00:00:00Z")})
          .value();
  insert_task("i1", 1);
  EXPECT_EQ(move_issue_to_cycle(ctx, "i1", ours.cycle.id).value().cycle_id, ours.cycle.id);
  EXPECT_EQ(move_issue_to_cycle(ctx, "i1", theirs.cycle.id).error().display(),
            "That cycle belongs to a different team.");
  // Passing no cycle takes the task out of the one it is in.
  EXPECT_FALSE(move_issue_to_cycle(ctx, "i1", std::nullopt).value().cycle_id);
}

TEST_F(CycleOpsTest, FilingFromATemplateIsDecidedBeforeAnythingIsWritten) {
  OpsContext ctx = at(test::kNow);
  ASSERT_TRUE(create_label(store(), kWorkspace, "bug", "#f00"));
  ASSERT_TRUE(create_label(store(), kWorkspace, "gone", "#0f0"));
  // The indexes rely on "bug" being listed before "gone", which holds both by name and by order of
  // creation.
  std::string bug = load_labels(store(), kWorkspace).value()[0].id;
  std::string gone = load_labels(store(), kWorkspace).value()[1].id;
  IssueTemplate payload{"Weekly report", "Numbers", Priority::High, 3, {bug, gone}, 2};
  Template t = make_template(ctx, payload);
  // The tag is deleted after the template was saved, so the template still names it when the task
  // is filed.
  ASSERT_TRUE(delete_label(store(), gone));

  auto filed = issue_from_template(ctx, t.id, kTeam);
  ASSERT_TRUE(filed) << filed.error().display();
  EXPECT_EQ(filed->title, "Weekly report");
  // The template says due in 2 days, counted from the context's clock and keeping the time of day:
  // noon on 1 June gives noon on 3 June.
  EXPECT_EQ(filed->due_date, time("2024-06-03T12:00:00Z"));
  // The deleted tag is left off; the one that exists is put on.
  EXPECT_EQ(load_issue_label_ids(store(), filed->id).value(), std::vector<std::string>{bug});

  // Taken after the successful filing, so the comparison further down covers just the three
  // refusals, none of which may leave a task behind.
  std::int64_t before = count("issues");
  auto elsewhere = issue_from_template(ctx, t.id, "t9");
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().display(), "That team is in a different workspace.");
  // That many days is about eleven billion years, beyond any date the timestamp can hold. The
  // filing must be refused as invalid, not wrap round to some other date.
  payload.due_in_days = 4'000'000'000'000LL;
  Template far = make_template(ctx, payload);
  auto out_of_range = issue_from_template(ctx, far.id, kTeam);
  ASSERT_FALSE(out_of_range);
  EXPECT_EQ(out_of_range.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(issue_from_template(ctx, "missing", kTeam).error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(count("issues"), before);

  // A template without a number of days gives a task without a due date, not one due today.
  payload.due_in_days.reset();
  Template undated = make_template(ctx, payload);
  EXPECT_FALSE(issue_from_template(ctx, undated.id, kTeam).value().due_date);
}

// Templates are checked when they are made and recurrences when they are scheduled, so neither can
// tie a workspace to a team or template of another.
TEST_F(CycleOpsTest, ATemplateAndARecurrenceStayInTheirWorkspace) {
  OpsContext ctx = context();
  auto team_elsewhere = create_template(store(), kWorkspace, std::string_view("t9"), "Stray", IssueTemplate{"x"});
  ASSERT_FALSE(team_elsewhere);
  EXPECT_EQ(team_elsewhere.error().display(), "That team is in a different workspace.");
  Template ours = make_template(ctx, IssueTemplate{"Ours"});
  Template theirs = make_template(ctx, IssueTemplate{"Theirs"}, "w2");
  struct Case {
    const char* team;
    std::string template_id;
    const char* message;
  } cases[] = {
      {"t9", ours.id, "That team is in a different workspace."},
      {kTeam, theirs.id, "That template is in a different workspace."},
  };
  // Each case has just one part from elsewhere, so the message shows which of the two checks
  // refused it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto made = schedule_recurrence(ctx, CreateRecurrenceArgs{kWorkspace, c.team, c.template_id, "daily", 1});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().display(), c.message);
  }
  EXPECT_EQ(count("recurrences"), 0);
}

// A month after 31 January is 29 February, the last day of that month in a leap year, and the time
// of day is kept. The interval multiplies the step: weekly with 2 is 14 days. Cadence names are
// matched with their case, so "Weekly" is refused.
TEST_F(CycleOpsTest, ARecurrenceFirstRunsOneStepAfterNow) {
  struct Case {
    const char* now;
    const char* cadence;
    std::int64_t interval;
    const char* first_run;  // or the refusal
  } cases[] = {
      {"2024-01-31T09:30:00Z", "monthly", 1, "2024-02-29T09:30:00Z"},
      {"2024-06-01T12:00:00Z", "monthly", 3, "2024-09-01T12:00:00Z"},
      {"2024-06-01T12:00:00Z", "weekly", 2, "2024-06-15T12:00:00Z"},
      {"2024-06-01T12:00:00Z", "daily", 1, "2024-06-02T12:00:00Z"},
      {"2024-06-01T12:00:00Z", "Weekly", 1, "Weekly is not a valid Cadence"},
      {"2024-06-01T12:00:00Z", "weekly", 0, "An interval has to be at least 1."},
  };
  OpsContext setup = context();
  Template t = make_template(setup, IssueTemplate{"Standup"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cadence) + " from " + c.now);
    OpsContext ctx = at(c.now);
    auto made = schedule_recurrence(ctx, CreateRecurrenceArgs{kWorkspace, kTeam, t.id, c.cadence, c.interval});
    // The expected text is a date if it starts with the digit 2, otherwise a refusal message. A
    // new case has to keep to that.
    if (c.first_run[0] != '2') {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().display(), c.first_run);
      continue;
    }
    ASSERT_TRUE(made) << made.error().display();
    // The first run is set one step ahead and nothing is marked as run yet, so scheduling by
    // itself doesn't count as a run.
    EXPECT_EQ(made->next_run_at, time(c.first_run));
    EXPECT_TRUE(made->enabled);
    EXPECT_FALSE(made->last_run_at);
    EXPECT_EQ(made->created_at, time(c.now));
  }
}

}  // namespace
}  // namespace wenlo
