/*
 * Checks what is loaded as one team's history: its tasks, activities, cycles, columns and the
 * count of done tasks per cycle. The tests write rows straight into the fixture's board, load the
 * history through the store and compare ids and counts. A second team's rows serve to show that
 * nothing leaks across teams, and a broken payload shows that the load fails as a whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/model/activity.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/records/team_history.hpp"
#include "core/store/board_fixture.hpp"
#include "core/records/search_corpus.hpp"

namespace wenlo {
namespace {

class TeamHistoryTest : public test::BoardFixture {
 protected:
  // A failed load marks the test as failed but lets it go on with an empty history. The error is
  // read only when the check fails, since the streamed message is not evaluated otherwise.
  TeamHistory history(const std::string& team = kTeam) {
    auto h = load_team_history(store(), team);
    EXPECT_TRUE(h) << h.error().display();
    return h.value_or(TeamHistory{});
  }
};

TEST_F(TeamHistoryTest, ATeamWithNoTasksHasItsColumnsOnly) {
  TeamHistory h = history();
  EXPECT_TRUE(h.issues.empty());
  EXPECT_TRUE(h.activities.empty());
  EXPECT_TRUE(h.cycles.empty());
  EXPECT_EQ(h.state_kinds.size(), 5u);
  EXPECT_EQ(h.state_kinds.at(kDone), StateKind::Completed);
  EXPECT_EQ(h.state_kinds.at(kTodo), StateKind::Unstarted);
  // Moves name the column entered, so the names come along, in board order.
  ASSERT_EQ(h.columns.size(), 5u);
  EXPECT_EQ(h.columns.front().name, "Backlog");
  EXPECT_EQ(h.columns.back().id, kCanceled);
}

TEST_F(TeamHistoryTest, TasksHistoryAndCyclesOfTheTeamOnly) {
  insert_task("i1", 1, kDone);
  insert_task("i2", 2, "s-canceled");
  insert_task("i3", 3, kTodo);
  insert_task("i4", 4, kDone);
  add_second_team();
  // In c1, i1 is done, i2 cancelled and i3 still open, which makes 2; c2 holds just the archived
  // i4, which makes 0. The activities a2 and a1 share a time and a0 is later, so neither id order
  // nor insertion order gives the expected result.
  exec(R"sql(
    UPDATE issues SET archived_at = '2024-01-05 00:00:00+00:00' WHERE id = 'i4';
    INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position,
                        created_at, updated_at)
      VALUES ('x1', 'w1', 't2', 1, 'Theirs', 's-other', 'none', 'u-ana', 'a0', '2024-01-01 00:00:00+00:00',
              '2024-01-01 00:00:00+00:00');
    INSERT INTO cycles (id, team_id, number, name, starts_at, ends_at) VALUES
      ('c1', 't1', 1, NULL, '2024-01-01 00:00:00+00:00', '2024-01-15 00:00:00+00:00'),
      ('c2', 't1', 2, NULL, '2024-01-15 00:00:00+00:00', '2024-01-29 00:00:00+00:00'),
      ('c3', 't1', 3, NULL, '2024-01-29 00:00:00+00:00', '2024-02-12 00:00:00+00:00');
    UPDATE issues SET cycle_id = 'c1' WHERE id IN ('i1', 'i2', 'i3');
    UPDATE issues SET cycle_id = 'c2' WHERE id = 'i4';
    INSERT INTO activities (id, issue_id, actor_id, payload, created_at) VALUES
      ('a2', 'i1', 'u-ana', '{"kind":"created"}', '2024-01-02 00:00:00+00:00'),
      ('a1', 'i2', 'u-ana', '{"kind":"created"}', '2024-01-02 00:00:00+00:00'),
      ('a0', 'i3', 'u-ana', '{"kind":"created"}', '2024-01-03 00:00:00+00:00'),
      ('ax', 'x1', 'u-ana', '{"kind":"created"}', '2024-01-01 00:00:00+00:00');
  )sql");
  TeamHistory h = history();

  std::vector<std::string> issues;
  for (const Issue& i : h.issues) issues.push_back(i.id);
  // Sorted here because the order of the tasks is not part of what this test fixes.
  std::sort(issues.begin(), issues.end());
  EXPECT_EQ(issues, (std::vector<std::string>{"i1", "i2", "i3", "i4"}));  // archived included

  std::vector<std::string> activities;
  for (const Activity& a : h.activities) activities.push_back(a.id);
  EXPECT_EQ(activities, (std::vector<std::string>{"a1", "a2", "a0"}));  // by time, then id

  std::vector<std::string> cycles;
  for (const Cycle& c : h.cycles) cycles.push_back(c.id);
  EXPECT_EQ(cycles, (std::vector<std::string>{"c3", "c2", "c1"}));  // latest start first

  // Finished and cancelled count as done; an archived task does not.
  EXPECT_EQ(h.cycle_done.at("c1"), 2u);
  EXPECT_EQ(h.cycle_done.at("c2"), 0u);
  // No task is in c3, yet it needs an entry of its own, as at() requires the key to be present.
  EXPECT_EQ(h.cycle_done.at("c3"), 0u);
}

TEST_F(TeamHistoryTest, AnUnreadableActivityEndsTheRead) {
  insert_task("i1", 1);
  exec("INSERT INTO activities (id, issue_id, actor_id, payload, created_at) "
       "VALUES ('a1', 'i1', 'u-ana', 'not json', '2024-01-02 00:00:00+00:00')");
  // Called directly, because the history() helper would count the expected error as a failure.
  auto h = load_team_history(store(), kTeam);
  ASSERT_FALSE(h);
  EXPECT_NE(h.error().display().find("unreadable activity: "), std::string::npos) << h.error().display();
}

}  // namespace
}  // namespace wenlo
