// Insights and undo over a store: the figures of a team from its history,
// and putting changes back without wiping later edits.
#include <gtest/gtest.h>

#include <memory>

#include "core/base/clock.hpp"
#include "core/model/issue.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_reads.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/model/issue_changes.hpp"
#include "ops/insights_ops.hpp"
#include "ops/ops_fixture.hpp"
#include "ops/session_ops.hpp"

namespace wenlo {
namespace {

// Takes the parsed value without a check, so it is meant for literals known to be valid.
Timestamp when(std::string_view text) { return parse_timestamp(text).value(); }

// Writes through a handle whose clock the test sets, one second further on
// for every reading so that a task's changes keep their order.
class ChangeOps : public test::BoardOps {
 protected:
  // The base has to be set up first, as the writing handle is derived from its store. The clock
  // holds a share of the time value and moves it on before answering, so the first change after
  // 09:00:00 is stamped 09:00:01.
  void SetUp() override {
    test::BoardOps::SetUp();
    writer_.emplace(store().with_clock([t = time_] {
      *t = *t->plus_seconds(1);
      return *t;
    }));
  }
  const Store& writer() { return *writer_; }
  // Changes the value the clock shares, so the existing handle follows at once. The next change is
  // stamped a second after the given time.
  void set_time(std::string_view text) { *time_ = when(text); }

  // Edits go through the writing handle, by Ben unless told otherwise, while undos act as Ana.
  // That keeps the two apart in the history. A failed edit is recorded and gives an empty task.
  Issue edit(const std::string& id, const IssuePatch& patch, const std::string& actor = kBen) {
    auto done = update_issue(writer(), id, actor, patch);
    EXPECT_TRUE(done) << done.error().display();
    return done.value_or(Issue{});
  }
  Issue titled(const std::string& id, const std::string& title, const std::string& actor = kBen) {
    IssuePatch p;
    p.title = title;
    return edit(id, p, actor);
  }
  Issue task(const std::string& id) { return load_issue(store(), id).value(); }
  // The task's history ids, oldest first.
  std::vector<std::string> activity_ids(const std::string& issue) {
    // The id settles the order of changes with the same time, so the list is the same on every
    // call.
    return texts("SELECT id FROM activities WHERE issue_id = '" + issue + "' ORDER BY created_at, id");
  }
  // Answers how many changes were put back. A change that can't be is left out of the number and
  // is not an error.
  Result<std::uint64_t> undo(const std::vector<std::string>& ids) {
    OpsContext ctx = context();
    ctx.explicit_user_id = kAna;
    return undo_activities(ctx, ids);
  }

  std::shared_ptr<Timestamp> time_ = std::make_shared<Timestamp>(when("2024-05-01T09:00:00Z"));
  std::optional<Store> writer_;
};

// The ids are passed oldest first, yet the newest has to be undone first: Third goes back to
// Second, then Second to the original. The other way round, the first change would find "Third"
// where it had set "Second" and be passed over.
TEST_F(ChangeOps, TwoTitleChangesOfOneBatchUndoNewestFirst) {
  insert_task("i1", 1);
  titled("i1", "Second");
  titled("i1", "Third");
  auto undone = undo(activity_ids("i1"));
  ASSERT_TRUE(undone) << undone.error().display();
  EXPECT_EQ(*undone, 2u);
  EXPECT_EQ(task("i1").title, "Task i1");
  // The undo is a new change of its own, by the acting user.
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities WHERE actor_id = 'u-ana'"), 2);
}

// With a clock that stands still all three changes carry the same time, so the time can't tell
// which was last. All of them must still go back, one after another.
TEST_F(ChangeOps, AChainWrittenInOneInstantStillUnwinds) {
  insert_task("i1", 1);
  writer_.emplace(store().with_clock(fixed_clock(when("2024-05-01T09:00:00Z"))));
  for (const char* title : {"Second", "Third", "Fourth"}) titled("i1", title);
  EXPECT_EQ(undo(activity_ids("i1")).value(), 3u);
  EXPECT_EQ(task("i1").title, "Task i1");
}

// A change is put back only while its field still holds the value that change set. Cai's later
// title breaks that for the first change, and the count of zero comes as a success.
TEST_F(ChangeOps, AnEditMadeAfterTheChangeIsNeverWiped) {
  insert_task("i1", 1);
  titled("i1", "Second");
  // Taken before the later edits, so the batch holds just the first title change.
  auto batch = activity_ids("i1");
  titled("i1", "Someone else's", kCai);
  IssuePatch owner;
  owner.assignee_id = json::Patch<std::string>::set(kBen);
  edit("i1", owner);  // another field changed later leaves the title's undo alone

  EXPECT_EQ(undo(batch).value(), 0u);
  EXPECT_EQ(task("i1").title, "Someone else's");

  // The owner change is still the field's latest: it goes back.
  auto owner_change = activity_ids("i1").back();
  EXPECT_EQ(undo({owner_change}).value(), 1u);
  EXPECT_FALSE(task("i1").assignee_id);
  EXPECT_EQ(undo({owner_change}).value(), 0u);  // a second undo finds nothing to put back
}

// One edit leaves one history entry for each field it changes, so the five fields and the move
// make six. The second task is there only to serve as a parent.
TEST_F(ChangeOps, EachKindGoesBackToItsEarlierValue) {
  insert_task("i1", 1, kTodo);
  insert_task("i2", 2);
  auto moved = move_issue(writer(), "i1", kBen, kDoing, std::nullopt, std::nullopt);
  ASSERT_TRUE(moved) << moved.error().display();
  IssuePatch p;
  p.priority = Priority::Urgent;
  p.assignee_id = json::Patch<std::string>::set(kCai);
  p.due_date = json::Patch<Timestamp>::set(when("2024-06-01T00:00:00Z"));
  p.estimate = json::Patch<std::int64_t>::set(3);
  p.parent_id = json::Patch<std::string>::set("i2");
  edit("i1", p);
  EXPECT_EQ(undo(activity_ids("i1")).value(), 6u);
  Issue back = task("i1");
  EXPECT_EQ(back.state_id, kTodo);
  EXPECT_EQ(back.priority, Priority::None);
  EXPECT_FALSE(back.assignee_id);
  EXPECT_FALSE(back.due_date);
  EXPECT_FALSE(back.estimate);
  EXPECT_FALSE(back.parent_id);
}

TEST_F(ChangeOps, NothingToPutBackAnswersZero) {
  insert_task("i1", 1);
  insert_task("i2", 2);
  titled("i1", "Second");
  titled("i2", "Renamed");
  // An entry for the creation holds no earlier value, so there is nothing to go back to. It is
  // written by hand to have an id that is known.
  exec("INSERT INTO activities (id, issue_id, actor_id, payload, created_at) VALUES "
       "('a-made', 'i2', 'u-ben', '{\"kind\":\"created\"}', '2024-05-01 08:00:00+00:00')");
  // The ids are read while the task still exists, so the case really passes entries of a task that
  // is gone afterwards.
  auto gone = activity_ids("i1");
  ASSERT_TRUE(delete_issue(store(), "i1"));
  struct Case {
    const char* name;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"no ids", {}},
      {"unknown ids", {"a-none"}},
      {"a task deleted since", gone},
      {"a change that cannot be reversed", {"a-made"}},
  };
  for (const Case& c : cases) {
    auto undone = undo(c.ids);
    ASSERT_TRUE(undone) << c.name << ": " << undone.error().display();
    EXPECT_EQ(*undone, 0u) << c.name;
  }
  EXPECT_EQ(task("i2").title, "Renamed");
}

// The order from new to old runs across tasks, so i2 goes back first and i1 then meets the
// trigger. The caller gets the error instead of a count of one, and what was already put back
// stays.
TEST_F(ChangeOps, ADatabaseFailureEndsTheUndoAndKeepsWhatWasPutBack) {
  insert_task("i1", 1);
  insert_task("i2", 2);
  titled("i1", "One");
  titled("i2", "Two");
  std::vector<std::string> batch = activity_ids("i1");
  batch.push_back(activity_ids("i2").front());
  // The older change (i1) is the second write; the database refuses it.
  exec("CREATE TRIGGER refuse BEFORE UPDATE OF title ON issues WHEN NEW.id = 'i1' "
       "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  auto undone = undo(batch);
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error().kind(), ErrorKind::Db);
  EXPECT_EQ(task("i2").title, "Task i2");  // the newer change, put back before the failure
  EXPECT_EQ(task("i1").title, "One");
}

// A change that can't be put back is skipped and counted as nothing. A locked database must not be
// taken for that, or the user would be told there was nothing to undo.
TEST_F(ChangeOps, ABusyDatabaseIsAnErrorNotZeroChanges) {
  insert_task("i1", 1);
  titled("i1", "Second");
  auto other = open_store_file(path());
  ASSERT_TRUE(other) << other.error().display();
  auto other_lock = other->lock();
  // The second connection takes the write lock at once and keeps it, so every write of the undo is
  // turned away while reading still works.
  ASSERT_TRUE(other_lock->conn().execute_batch("BEGIN IMMEDIATE"));
  // A short wait of 20 milliseconds makes the refusal come quickly.
  ASSERT_TRUE(store().lock()->conn().set_busy_timeout(20));
  auto undone = undo(activity_ids("i1"));
  ASSERT_FALSE(undone);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix of the message.
  EXPECT_EQ(undone.error().display().rfind("database error: ", 0), 0u) << undone.error().display();
  ASSERT_TRUE(other_lock->conn().execute_batch("ROLLBACK"));
}

// What a batch offers to put back: its changes whose values the tasks still hold.
TEST_F(ChangeOps, ABatchAlreadyPutBackOrWrittenOverOffersNothing) {
  insert_task("i1", 1);
  insert_task("i2", 2);
  titled("i1", "Second");
  // The same person made both changes, so it is the gap of three hours that puts them in separate
  // batches.
  set_time("2024-05-01T12:00:00Z");
  titled("i2", "Other");
  // Lists how many changes each batch still offers, the newest batch first.
  auto reversible = [&] {
    auto sessions = recent_change_sessions(context(), "w1", std::nullopt);
    EXPECT_TRUE(sessions) << sessions.error().display();
    std::vector<std::uint64_t> out;
    for (const ChangeSession& s : sessions.value_or(std::vector<ChangeSession>{})) out.push_back(s.reversible);
    return out;
  };
  EXPECT_EQ(reversible(), (std::vector<std::uint64_t>{1, 1}));
  // Cai's edit follows a second after Ben's, yet it forms a batch of its own because the person
  // differs.
  titled("i2", "Written over", kCai);  // newest batch; Ben's i2 batch no longer holds
  EXPECT_EQ(reversible(), (std::vector<std::uint64_t>{1, 0, 1}));
  set_time("2024-05-01T15:00:00Z");
  // Afterwards the list reads, from new to old: Ana's put-back, Cai's edit, Ben's overwritten
  // change of i2 and Ben's undone change of i1.
  ASSERT_EQ(undo(activity_ids("i1")).value(), 1u);
  // The put-back is a batch of its own; the batch it undid is spent.
  EXPECT_EQ(reversible(), (std::vector<std::uint64_t>{1, 1, 0, 0}));
  // A change put back at once joins the batch of the put-back, where the two
  // net nothing: only the put-back of i1 is left to offer.
  insert_task("i3", 3);
  IssuePatch mine;
  mine.title = "Mine";
  // Written as Ana and through the context's store, just as undo writes, not through the handle
  // with the test's own clock. This is what lets the change join the batch of the put-back.
  ASSERT_TRUE(update_issue(context().store, "i3", kAna, mine));
  ASSERT_EQ(undo(activity_ids("i3")).value(), 1u);
  EXPECT_EQ(reversible(), (std::vector<std::uint64_t>{1, 1, 0, 0}));
}

// Without a limit 200 changes are read, and a given one is held between 1 and 1000: 0 becomes 1
// and 5000 becomes 1000. There is one change more than the upper bound, so even the largest
// request is cut short.
TEST_F(ChangeOps, RecentSessionsReadAtMostTheLimit) {
  insert_task("i1", 1);
  // Every entry inserted below claims to have set the title to "b". The task has to hold that
  // value, or none of them would count as reversible.
  exec("UPDATE issues SET title = 'b' WHERE id = 'i1'");
  // 1,001 changes a second apart, all by one actor: one session.
  exec("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 1000) "
       "INSERT INTO activities (id, issue_id, actor_id, payload, created_at, via) "
       "SELECT printf('a%04d', k), 'i1', 'u-ben', '{\"kind\":\"titleChanged\",\"from\":\"a\",\"to\":\"b\"}', "
       "strftime('%Y-%m-%d %H:%M:%S+00:00', '2024-05-01', printf('+%d seconds', k)), 'assistant' FROM n");
  struct Case {
    std::optional<std::uint64_t> limit;
    std::size_t read;
  };
  const Case cases[] = {{std::nullopt, 200}, {0, 1}, {7, 7}, {5000, 1000}};
  for (const Case& c : cases) {
    auto sessions = recent_change_sessions(context(), "w1", c.limit);
    ASSERT_TRUE(sessions) << sessions.error().display();
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_EQ((*sessions)[0].entries.size(), c.read);
    EXPECT_EQ((*sessions)[0].reversible, c.read);
    EXPECT_EQ((*sessions)[0].via, "assistant");
    // The changes are numbered from 0 to 1000 in order of time, so the newest comes first and the
    // limit drops the oldest.
    EXPECT_EQ((*sessions)[0].entries.front().id, "a1000");
  }
}

// ---------------------------------------------------------------- insights

class InsightsOps : public test::BoardOps {
 protected:
  // Records a failure and carries on with empty figures, so tests that index into a list check its
  // size first.
  Insights insights(const std::string& team = kTeam) {
    auto got = team_insights(context(), team);
    EXPECT_TRUE(got) << got.error().display();
    return got.value_or(Insights{});
  }
};

// An unknown team is answered like one without any history, with empty lists and no chart, and not
// with an error.
TEST_F(InsightsOps, ATeamThatDoesNotExistHasEmptyFigures) {
  Insights got = insights("t-none");
  EXPECT_FALSE(got.burndown);
  EXPECT_FALSE(got.cycle_name);
  EXPECT_TRUE(got.pace.cycles.empty());
  EXPECT_TRUE(got.cycle_time.samples.empty());
  EXPECT_TRUE(got.workload.people.empty());
  EXPECT_EQ(got.workload.unowned, 0u);
  EXPECT_TRUE(got.names.empty());
}

// Two tasks are in the running cycle and a third, still open, in the one before. The state changes
// are written by hand, so that the day of finishing is known from the history.
TEST_F(InsightsOps, FiguresOfTheRunningCycleFromTheStoredHistory) {
  // Now is 2024-06-01T12:00:00Z, day 4 of a cycle without a name.
  exec(R"sql(
    INSERT INTO cycles (id, team_id, number, name, starts_at, ends_at) VALUES
      ('c7', 't1', 7, NULL, '2024-05-28 00:00:00+00:00', '2024-06-04 00:00:00+00:00'),
      ('c6', 't1', 6, 'Spring', '2024-05-14 00:00:00+00:00', '2024-05-28 00:00:00+00:00');
  )sql");
  insert_task("i1", 1, kDone);
  insert_task("i2", 2, kDoing);
  insert_task("i3", 3, kTodo);
  exec(R"sql(
    UPDATE issues SET cycle_id = 'c7' WHERE id IN ('i1', 'i2');
    UPDATE issues SET cycle_id = 'c6' WHERE id = 'i3';
    UPDATE issues SET assignee_id = 'u-ben' WHERE id IN ('i2', 'i3');
    INSERT INTO activities (id, issue_id, actor_id, payload, created_at) VALUES
      ('m1', 'i1', 'u-ana', '{"kind":"stateChanged","from":"Todo","to":"Doing"}', '2024-05-29 08:00:00+00:00'),
      ('m2', 'i1', 'u-ana', '{"kind":"stateChanged","from":"Doing","to":"Done"}', '2024-05-30 10:30:00+00:00');
  )sql");
  Insights got = insights();
  ASSERT_TRUE(got.burndown);
  EXPECT_EQ(got.cycle_name, "Cycle 7");
  // The chart has an entry for both end dates, 28 May to 4 June. Index 2 is 30 May, when i1 was
  // done, and index 4 is today, 1 June, the last day that is not projected.
  ASSERT_EQ(got.burndown->days.size(), 8u);
  EXPECT_EQ(got.burndown->days[1].done, 0u);
  EXPECT_EQ(got.burndown->days[2].done, 1u);
  EXPECT_EQ(got.burndown->days[2].remaining, 1u);
  EXPECT_FALSE(got.burndown->days[4].projected);
  EXPECT_TRUE(got.burndown->days[5].projected);
  EXPECT_EQ(got.burndown->started_with, 2u);
  // Both cycles are listed, the running one first, but the pace rests on just one of them.
  ASSERT_EQ(got.pace.cycles.size(), 2u);
  EXPECT_EQ(got.pace.cycles[1].name, "Spring");
  EXPECT_EQ(got.pace.from_cycles, 1u);
  ASSERT_EQ(got.cycle_time.samples.size(), 1u);
  // From the move to Doing on 29 May at 08:00 to the move to Done on 30 May at 10:30 is 26.5
  // hours.
  EXPECT_DOUBLE_EQ(got.cycle_time.samples[0].hours, 26.5);
  ASSERT_EQ(got.workload.people.size(), 1u);
  // The workload is not limited to the running cycle: Ben's two open tasks lie in different ones.
  EXPECT_EQ(got.workload.people[0].open, 2u);
  // Ana appears only as the actor in the history and owns nothing, so her name isn't sent along.
  EXPECT_EQ(got.names, (NameMap{{"u-ben", "Ben"}}));
}

// A chart by day would need nearly three million entries up to the year 9999, so it is left out.
// The cycle still counts as running, with its name and its place in the pace list.
TEST_F(InsightsOps, ACycleTooLongToChartKeepsItsName) {
  exec("INSERT INTO cycles (id, team_id, number, name, starts_at, ends_at) VALUES "
       "('c1', 't1', 1, 'Forever', '2024-05-01 00:00:00+00:00', '9999-12-31 00:00:00+00:00')");
  Insights got = insights();
  EXPECT_FALSE(got.burndown);
  EXPECT_EQ(got.cycle_name, "Forever");
  ASSERT_EQ(got.pace.cycles.size(), 1u);
  EXPECT_TRUE(got.pace.cycles[0].in_progress);
}

// The project takes in tasks of both teams, as the update that sets it has no condition. The
// branch key DES-1 has to be matched through the second team's key and number, and its column has
// to be known to judge the task.
TEST_F(InsightsOps, ObservationsKnowEveryTeamsColumnsAndKeys) {
  add_second_team();
  insert_task("i1", 1, kDoing);
  exec(R"sql(
    INSERT INTO projects (id, workspace_id, name, status, position, created_at, updated_at) VALUES
      ('p1', 'w1', 'Launch', 'planned', 'a0', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position,
                        created_at, updated_at) VALUES
      ('d1', 'w1', 't2', 1, 'Theirs', 's-other', 'none', 'u-ana', 'a1', '2024-01-01 00:00:00+00:00',
       '2024-01-01 00:00:00+00:00'),
      ('d2', 'w1', 't2', 2, 'Put away', 's-other', 'none', 'u-ana', 'a2', '2024-01-01 00:00:00+00:00',
       '2024-01-01 00:00:00+00:00');
    UPDATE issues SET project_id = 'p1';
    UPDATE issues SET archived_at = '2024-02-01 00:00:00+00:00' WHERE id = 'd2';
  )sql");
  // The second link belongs to the archived task, so having a branch with commits is not enough to
  // bring it into the answer.
  const std::vector<BranchLink> links = {{"DES-1", BranchInfo{"des-1-start", "", true, 2, 0, false}},
                                         {"DES-2", BranchInfo{"des-2", "", true, 1, 0, false}}};
  auto found = gather_observations(context(), "p1", "w1", links);
  ASSERT_TRUE(found) << found.error().display();
  ASSERT_EQ(found->size(), 2u);  // the archived task is not the project's open work
  EXPECT_EQ((*found)[0].issue_id, "i1");
  EXPECT_EQ((*found)[0].finding, Finding::NothingToShow);
  // January to May 2024 have 31, 29, 31, 30 and 31 days, 152 in all, and the half day up to noon
  // is dropped.
  EXPECT_EQ((*found)[0].days, 152);  // 2024-01-01 to 2024-06-01 noon
  EXPECT_EQ((*found)[1].issue_id, "d1");
  EXPECT_EQ((*found)[1].finding, Finding::AlreadyUnderway);
  EXPECT_EQ((*found)[1].commits, 2);
}

}  // namespace
}  // namespace wenlo
