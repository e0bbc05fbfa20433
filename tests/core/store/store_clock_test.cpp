/*
 * Checks that a store handle given its own clock stamps what it writes with that clock, while
 * other handles on the same connection keep the system's time. The first test runs several
 * operations through one fixed handle and then reads the stored times with SQL. The second
 * compares handles side by side.
 */
#include <gtest/gtest.h>

#include "core/records/comments.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/time_entries.hpp"
#include "core/store/stored_time.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo {
namespace {

class StoreClockTest : public test::TaskFixture {};

// Every row one operation writes takes the handle's time: the task, its
// history, its followers and the owner's update; a comment and logged time too.
TEST_F(StoreClockTest, AHandleWithAClockWritesItsTimeEverywhere) {
  // This moment is in 2001, well before any time the system clock would give, so a row stamped by
  // the wrong clock stands out. The quarter second shows that fractions are kept.
  const Timestamp at = Timestamp::from_parts(1'000'000'000, 250'000'000);
  Store fixed = store().with_clock(fixed_clock(at));
  NewIssue n = new_issue("at a fixed time");
  n.assignee_id = kBen;
  auto issue = create_issue(fixed, n);
  ASSERT_TRUE(issue) << issue.error().display();
  auto moved = move_issue(fixed, issue->id, kAna, kDoing, std::nullopt, std::nullopt);
  ASSERT_TRUE(moved) << moved.error().display();
  ASSERT_TRUE(add_comment(fixed, issue->id, kCai, "noted", std::nullopt));
  auto logged = log_time(fixed, issue->id, kAna, 30, "");
  ASSERT_TRUE(logged) << logged.error().display();
  EXPECT_EQ(logged->ended_at, at);

  EXPECT_EQ(moved->created_at, at);
  EXPECT_EQ(moved->updated_at, at);
  const std::string stored = stored_timestamp_text(at);
  for (const char* table : {"activities", "subscriptions", "notifications", "comments"}) {
    // DISTINCT folds equal times into one value. The comparison therefore fails if a row has
    // another time, and also if the table has no row for this task.
    auto times =
        texts(std::string("SELECT DISTINCT created_at FROM ") + table + " WHERE issue_id = '" + issue->id + "'");
    EXPECT_EQ(times, std::vector<std::string>{stored}) << table;
  }
}

TEST_F(StoreClockTest, TheClockBelongsToTheHandleNotTheConnection) {
  const Timestamp at = Timestamp::from_parts(1'000'000'000, 0);
  // with_clock returns a new handle and leaves the one it was called on unchanged, as the next
  // checks show.
  Store fixed = store().with_clock(fixed_clock(at));
  EXPECT_EQ(fixed.now(), at);
  EXPECT_GT(store().now(), at);
  Issue plain = file("at the system's time");
  EXPECT_GT(plain.created_at, at);
  // A copied handle takes the clock along.
  Store copy = fixed;
  EXPECT_EQ(copy.now(), at);
}

}  // namespace
}  // namespace wenlo
