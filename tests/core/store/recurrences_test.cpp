/*
 * Checks recurrences, the schedules that file a task from a template whenever they fall due. A
 * test makes a recurrence, runs a sweep at a moment it names itself, and then looks at the
 * returned runs, the stored schedule, its journal and the number of tasks. The rule behind the
 * sweep tests is that filing a task and moving the schedule on succeed or fail together, so that
 * no run is filed twice or lost. Failures and a second writer are staged with direct SQL and
 * triggers.
 */
#include "core/json/value_tree.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/recurrences.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "core/model/planning.hpp"
#include "core/model/workspace.hpp"
#include "core/records/templates.hpp"
#include "core/store/error_text.hpp"
#include "core/store/stored_time.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo {
namespace {

Timestamp at(const std::string& text) { return parse_timestamp(text).value(); }

class RecurrencesTest : public test::TaskFixture {
 protected:
  // The base has to be set up first, because making the template already writes to the store.
  void SetUp() override {
    TaskFixture::SetUp();
    template_ = make_template("Standup");
  }
  // The title serves both as the template's name and as the title of the tasks filed from it,
  // which is how tests recognise those tasks.
  Template make_template(const std::string& title, std::vector<std::string> labels = {}) {
    IssueTemplate p;
    p.title = title;
    p.label_ids = std::move(labels);
    return create_template(store(), kWorkspace, std::nullopt, title, p).value();
  }
  // Without a template id it uses the one from SetUp. If creation is refused, the test is marked
  // as failed and a blank recurrence comes back.
  Recurrence make(Cadence cadence, std::int64_t interval, const std::string& first, const std::string& team = kTeam,
                  std::optional<std::string> template_id = std::nullopt) {
    auto r =
        create_recurrence(store(), kWorkspace, team, template_id.value_or(template_.id), cadence, interval, at(first));
    EXPECT_TRUE(r) << r.error().display();
    return r.value_or(Recurrence{});
  }
  // The moment is passed in, so results do not depend on the clock. An error is recorded as a
  // failure before the empty list is returned, so a test that expects no runs cannot pass on a
  // failed sweep.
  std::vector<RecurrenceRun> sweep(const std::string& now) {
    User ana;
    ana.id = kAna;
    auto runs = run_due_recurrences(store(), at(now), ana);
    EXPECT_TRUE(runs) << runs.error().display();
    return runs.value_or(std::vector<RecurrenceRun>{});
  }
  // Reads the recurrence back from the store, so that tests compare what was written and not what
  // a call returned.
  Recurrence stored(const std::string& id) {
    auto all = load_recurrences(store(), kWorkspace).value();
    for (const Recurrence& r : all)
      if (r.id == id) return r;
    ADD_FAILURE() << "no recurrence " << id;
    return {};
  }
  // Counts the tasks of all teams, and those whose recurrence has since been deleted.
  std::int64_t task_count() { return query_integer("SELECT count(*) FROM issues"); }

  Template template_;
};

TEST_F(RecurrencesTest, ARecurrenceIsStoredEnabledAndJournalledWhole) {
  Recurrence r = make(Cadence::Weekly, 2, "2024-05-06T09:00:00Z");
  EXPECT_TRUE(r.enabled);
  EXPECT_EQ(r.last_run_at, std::nullopt);
  // The first run is taken as given; creating a recurrence does not move it on by an interval.
  EXPECT_EQ(r.next_run_at, at("2024-05-06T09:00:00Z"));
  EXPECT_EQ(json::to_value(stored(r.id)), json::to_value(r));
  auto entries = journal("recurrences", r.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  EXPECT_EQ(entries[0].fields, json::to_value(r));
}

TEST_F(RecurrencesTest, AnIntervalOutOfRangeOrAnUnknownOwnerIsRefused) {
  // Counted after SetUp, so that whatever the template journalled is already included.
  const std::int64_t entries = query_integer("SELECT count(*) FROM sync_ops");
  const std::string beyond = "Invalid: That interval puts the next run beyond the dates Wenlo can keep.";
  // The largest 64-bit value, tried with each cadence below, since working out the next run from
  // it must be refused and not overflow.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  struct Case {
    Cadence cadence;
    std::int64_t interval;
    const char* team;
    // Null stands for the template from SetUp.
    const char* template_id;
    std::string want;
  };
  const Case cases[] = {
      {Cadence::Daily, 0, kTeam, nullptr, "Invalid: An interval has to be at least 1."},
      {Cadence::Weekly, -3, kTeam, nullptr, "Invalid: An interval has to be at least 1."},
      {Cadence::Daily, huge, kTeam, nullptr, beyond},
      {Cadence::Weekly, huge, kTeam, nullptr, beyond},
      {Cadence::Monthly, huge, kTeam, nullptr, beyond},
      {Cadence::Daily, 1, "t9", nullptr, "NotFound: team t9"},
      {Cadence::Daily, 1, kTeam, "tpl-none", "NotFound: template tpl-none"},
  };
  for (const Case& c : cases) {
    auto r = create_recurrence(store(), kWorkspace, c.team, c.template_id ? c.template_id : template_.id, c.cadence,
                               c.interval, at("2024-05-06T09:00:00Z"));
    EXPECT_EQ(test::outcome(r), c.want) << c.interval;
  }
  EXPECT_EQ(query_integer("SELECT count(*) FROM recurrences"), 0);
  // A refused creation leaves neither a recurrence nor a journal entry.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), entries);
}

TEST_F(RecurrencesTest, SwitchingJournalsOnlyAChange) {
  Recurrence r = make(Cadence::Daily, 1, "2024-05-06T09:00:00Z");
  struct Case {
    bool enabled;
    std::size_t entries;
  };
  // The numbers are running totals that include the insert. Switching on what is already on stays
  // at 1, switching off makes 2, doing so again stays at 2, and switching on makes 3.
  const Case cases[] = {{true, 1}, {false, 2}, {false, 2}, {true, 3}};
  for (const Case& c : cases) {
    Recurrence after = set_recurrence_enabled(store(), r.id, c.enabled).value();
    EXPECT_EQ(after.enabled, c.enabled);
    auto entries = journal("recurrences", r.id);
    ASSERT_EQ(entries.size(), c.entries) << c.enabled;
    // With a single entry the last one is the insert, which holds the whole record and not just
    // the switch.
    if (c.entries > 1) {
      EXPECT_EQ(entries.back().fields, json::Value::object({{"enabled", c.enabled}}));
    }
  }
  EXPECT_EQ(test::outcome(set_recurrence_enabled(store(), "r-none", true)), "NotFound: recurrence r-none");
}

TEST_F(RecurrencesTest, DeletingJournalsTheDeleteAndListsKeepTheirOrder) {
  // The later schedule is made first, so the list can come out right only if it is sorted by next
  // run and not by creation.
  Recurrence late = make(Cadence::Daily, 1, "2024-06-01T09:00:00Z");
  Recurrence early = make(Cadence::Daily, 1, "2024-05-01T09:00:00Z");
  auto list = load_recurrences(store(), kWorkspace).value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, early.id);
  EXPECT_EQ(list[1].id, late.id);

  ASSERT_TRUE(delete_recurrence(store(), early.id));
  auto entries = journal("recurrences", early.id);
  // The insert and the delete: the journal keeps both although the row is gone.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].op, "delete");
  EXPECT_EQ(load_recurrences(store(), kWorkspace).value().size(), 1u);
  EXPECT_EQ(test::outcome(delete_recurrence(store(), early.id)), "NotFound: recurrence " + early.id);
}

TEST_F(RecurrencesTest, ASweepFilesOneTaskAndMovesTheScheduleOnPastNow) {
  struct Case {
    const char* what;
    Cadence cadence;
    std::int64_t interval;
    const char* next;
    const char* now;
    const char* want;
  };
  // The next run is stepped on from the scheduled time, not from the sweep, until it lies after
  // now. Daily from May 1 at 09:00, swept on May 8 at 10:00, passes May 8 and stops at May 9. A
  // run due exactly now counts as due and moves to the following day.
  const Case cases[] = {
      {"weekly, swept three days late", Cadence::Weekly, 1, "2024-05-06T09:00:00Z", "2024-05-09T15:00:00Z",
       "2024-05-13T09:00:00Z"},
      {"fortnightly", Cadence::Weekly, 2, "2024-05-06T09:00:00Z", "2024-05-09T15:00:00Z", "2024-05-20T09:00:00Z"},
      {"daily, due this very moment", Cadence::Daily, 1, "2024-05-06T09:00:00Z", "2024-05-06T09:00:00Z",
       "2024-05-07T09:00:00Z"},
      {"daily, a week missed: one task", Cadence::Daily, 1, "2024-05-01T09:00:00Z", "2024-05-08T10:00:00Z",
       "2024-05-09T09:00:00Z"},
      {"monthly from the 31st into February", Cadence::Monthly, 1, "2024-01-31T09:00:00Z", "2024-02-01T00:00:00Z",
       "2024-02-29T09:00:00Z"},
      {"monthly from the 31st into April", Cadence::Monthly, 1, "2024-03-31T09:00:00Z", "2024-04-01T00:00:00Z",
       "2024-04-30T09:00:00Z"},
      // Each step starts from the one before, so the clamped day carries on.
      {"monthly from the 31st, two months missed", Cadence::Monthly, 1, "2024-01-31T09:00:00Z", "2024-03-15T00:00:00Z",
       "2024-03-29T09:00:00Z"},
      {"quarterly from the 30th of November", Cadence::Monthly, 3, "2023-11-30T09:00:00Z", "2023-12-01T00:00:00Z",
       "2024-02-29T09:00:00Z"},
  };
  // Keeps growing over the cases, because tasks outlive the recurrence that filed them.
  std::int64_t filed = 0;
  for (const Case& c : cases) {
    Recurrence r = make(c.cadence, c.interval, c.next);
    auto runs = sweep(c.now);
    ASSERT_EQ(runs.size(), 1u) << c.what;
    EXPECT_EQ(runs[0].recurrence_id, r.id);
    EXPECT_EQ(runs[0].next_run_at, at(c.want)) << c.what;
    EXPECT_EQ(load_issue(store(), runs[0].issue_id).value().title, "Standup");
    // One more task per case, however many runs were missed.
    EXPECT_EQ(task_count(), ++filed) << c.what;

    Recurrence after = stored(r.id);
    EXPECT_EQ(after.next_run_at, at(c.want)) << c.what;
    // Records when the sweep ran, not the time the run was scheduled for.
    EXPECT_EQ(after.last_run_at, at(c.now)) << c.what;
    EXPECT_TRUE(after.enabled);
    // The advance is journalled like any change of the recurrence.
    auto entries = journal("recurrences", r.id);
    ASSERT_EQ(entries.size(), 2u) << c.what;
    EXPECT_EQ(entries[1].op, "update");
    // Both times go into a single entry, and no other field is named.
    EXPECT_EQ(entries[1].fields, json::Value::object({{"nextRunAt", json::to_value(at(c.want))},
                                                      {"lastRunAt", json::to_value(at(c.now))}}))
        << c.what;

    EXPECT_TRUE(sweep(c.now).empty()) << c.what;  // not due again at the same moment
    // Left in place it could fall due in a later case: the next run on 2024-02-29 would be filed
    // by the sweep of 2024-04-01, which expects a single run.
    ASSERT_TRUE(delete_recurrence(store(), r.id));
  }
}

TEST_F(RecurrencesTest, OnlyEnabledRecurrencesDueByNowRun) {
  make(Cadence::Daily, 1, "2024-05-07T09:00:00Z");
  // Long overdue but switched off, so it must stay out of both sweeps.
  Recurrence off = make(Cadence::Daily, 1, "2024-05-01T09:00:00Z");
  ASSERT_TRUE(set_recurrence_enabled(store(), off.id, false));
  // One second too early files nothing; the exact moment does.
  EXPECT_TRUE(sweep("2024-05-07T08:59:59Z").empty());
  EXPECT_EQ(task_count(), 0);
  EXPECT_EQ(sweep("2024-05-07T09:00:00Z").size(), 1u);
}

TEST_F(RecurrencesTest, ARecurrenceFarBehindCatchesUpAtMost501StepsPerSweep) {
  Recurrence r = make(Cadence::Daily, 1, "2022-01-01T09:00:00Z");
  const std::string now = "2024-05-09T12:00:00Z";  // 859 days on
  struct Step {
    std::size_t runs;
    const char* next;
  };
  // The first sweep takes 501 daily steps and is still behind, the second takes the remaining 359
  // to reach the day after now, and the third finds nothing due. Each of the first two files a
  // single task.
  const Step steps[] = {{1, "2023-05-17T09:00:00Z"},  // 501 days: still due
                        {1, "2024-05-10T09:00:00Z"},
                        {0, "2024-05-10T09:00:00Z"}};
  for (const Step& s : steps) {
    EXPECT_EQ(sweep(now).size(), s.runs);
    EXPECT_EQ(stored(r.id).next_run_at, at(s.next));
  }
  // Two tasks for more than two years of missed days, one for each sweep that found the recurrence
  // due.
  EXPECT_EQ(task_count(), 2);
}

TEST_F(RecurrencesTest, AFailingRunSwitchesItsRecurrenceOffAndTheSweepGoesOn) {
  add_second_team("started");
  // A due offset that no date can hold; a tag deleted since is only left off.
  Template far = make_template("Far", {});
  // Set directly in the stored payload with the largest 64-bit number, so the failure comes when
  // the task is filed.
  exec("UPDATE templates SET payload = json_set(payload, '$.dueInDays', 9223372036854775807) WHERE id = '" + far.id +
       "'");
  struct Case {
    const char* what;
    // Called in the loop, so each failing recurrence exists only during its own case.
    std::function<Recurrence()> make_failing;
  };
  const Case cases[] = {
      {"a team without a column for it", [&] { return make(Cadence::Daily, 1, "2024-05-01T09:00:00Z", "t2"); }},
      {"a due date past the last date",
       [&] { return make(Cadence::Daily, 1, "2024-05-01T09:00:00Z", kTeam, far.id); }},
      {"a next run past the last date",
       [&] {
         Recurrence r = make(Cadence::Daily, 1, "2024-05-01T09:00:00Z");
         // Changed after creation, because create_recurrence refuses an interval this large.
         exec("UPDATE recurrences SET interval = 9223372036854775807 WHERE id = '" + r.id + "'");
         return r;
       }},
  };
  for (const Case& c : cases) {
    Recurrence failing = c.make_failing();
    // Due an hour after the failing one and filed in the same sweep, which shows that one failure
    // does not end it.
    Recurrence fine = make(Cadence::Daily, 1, "2024-05-01T10:00:00Z");
    const std::int64_t tasks = task_count();

    auto runs = sweep("2024-05-02T08:00:00Z");
    ASSERT_EQ(runs.size(), 1u) << c.what;
    EXPECT_EQ(runs[0].recurrence_id, fine.id) << c.what;
    // The failing run leaves no task behind, even where the trouble lies in the next run and not
    // in the task itself.
    EXPECT_EQ(task_count(), tasks + 1) << c.what;  // none for the failing one
    Recurrence off = stored(failing.id);
    EXPECT_FALSE(off.enabled) << c.what;
    // The schedule stays where it was, so the missed run is still due once the recurrence is
    // switched on again.
    EXPECT_EQ(off.next_run_at, failing.next_run_at) << c.what;
    EXPECT_EQ(off.last_run_at, std::nullopt) << c.what;
    EXPECT_EQ(journal("recurrences", failing.id).back().fields, json::Value::object({{"enabled", false}})) << c.what;

    ASSERT_TRUE(delete_recurrence(store(), failing.id));
    ASSERT_TRUE(delete_recurrence(store(), fine.id));
  }
}

TEST_F(RecurrencesTest, AScheduleThatCannotMoveOnFilesNothingAndIsFiledOnceLater) {
  // The write of the new schedule fails, as a crash between filing and moving on would leave it.
  exec(
      "CREATE TRIGGER lost_advance BEFORE UPDATE OF next_run_at ON recurrences "
      "BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
  // The trigger stops updates of next_run_at alone, so this insert and the later switching off
  // still go through.
  Recurrence r = make(Cadence::Weekly, 1, "2024-05-06T09:00:00Z");
  EXPECT_TRUE(sweep("2024-05-09T15:00:00Z").empty());
  // The task is undone together with the failed move. Were it kept, the later sweep would file the
  // same run a second time.
  EXPECT_EQ(task_count(), 0);
  EXPECT_FALSE(stored(r.id).enabled);
  EXPECT_EQ(stored(r.id).next_run_at, r.next_run_at);

  exec("DROP TRIGGER lost_advance");
  // Nothing in the sweep switches a recurrence back on, so this has to be done before the run can
  // be filed.
  ASSERT_TRUE(set_recurrence_enabled(store(), r.id, true));
  EXPECT_EQ(sweep("2024-05-09T15:00:00Z").size(), 1u);
  EXPECT_TRUE(sweep("2024-05-09T15:00:00Z").empty());
  EXPECT_EQ(task_count(), 1);
}

TEST_F(RecurrencesTest, ARecurrenceMovedOnByAnotherWriterDuringTheSweepIsNotFiledAgain) {
  // Needs a title of its own: the trigger below fires on "Standup" and must not react to a task of
  // the second recurrence.
  Template other = make_template("Retro");
  Recurrence first = make(Cadence::Daily, 1, "2024-05-01T09:00:00Z");
  Recurrence second = make(Cadence::Daily, 1, "2024-05-01T10:00:00Z", kTeam, other.id);
  // While the first task is filed, another writer runs the second recurrence
  // (after the sweep read its list).
  exec(
      "CREATE TRIGGER other_writer AFTER INSERT ON issues WHEN NEW.title = 'Standup' BEGIN "
      "UPDATE recurrences SET next_run_at = '2024-05-03 10:00:00+00:00' WHERE id = '" +
      second.id + "'; END");
  // Both recurrences are due when the sweep starts. Filing the first moves the second to May 3,
  // after the sweep's moment, so the sweep has to notice the change before filing it.
  auto runs = sweep("2024-05-02T08:00:00Z");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].recurrence_id, first.id);
  EXPECT_EQ(task_count(), 1);
  Recurrence untouched = stored(second.id);
  // Being overtaken by another writer is not a failure, so the recurrence stays on and keeps the
  // time that writer set.
  EXPECT_TRUE(untouched.enabled);
  EXPECT_EQ(untouched.next_run_at, at("2024-05-03T10:00:00Z"));
}

}  // namespace
}  // namespace wenlo
