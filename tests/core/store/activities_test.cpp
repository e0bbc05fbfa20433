/*
 * Exercises the notification inbox, the followers of a task and the activity history against a
 * real SQLite store. A test writes through the functions under test and reads back with the load
 * functions, or with plain SQL where a raw column or the order of rows matters. The recording
 * functions take an open connection, so the fixture's helpers hold the store's lock for one call;
 * the load, follow and mark functions take the store itself and are called after that lock is
 * released. Order in the results follows from the order of the calls.
 */
#include "core/records/activities.hpp"

#include <gtest/gtest.h>

#include "core/sqlite/transaction.hpp"

#include "core/store/board_fixture.hpp"

namespace wenlo {
namespace {

// Adds two tasks to the board, both created by Ana. Their numbers matter: number 1 in team ENG is
// what gives i1 the reference "ENG-1" in the inbox.
class ActivitiesTest : public test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    insert_task("i1", 1);
    insert_task("i2", 2);
  }

  // Ana is the actor in each call, so listing kAna among the recipients is how a case says "the
  // actor herself".
  Status notify(const std::vector<std::string>& recipients, const UpdateKind& kind, const std::string& issue = "i1") {
    auto lock = store().lock();
    return record_notifications(lock->conn(), store(), kWorkspace, issue, kAna, recipients, kind);
  }
  // The time is read from the store at each call rather than fixed, since the newest-first checks
  // below need later calls to sort after earlier ones.
  Status activity(const std::string& issue, const ActivityKind& kind, const std::string& via = "app") {
    auto lock = store().lock();
    return record_activity(lock->conn(), via, store().now(), issue, kAna, kind);
  }
  Status subscribe(const std::string& issue, const std::string& user) {
    auto lock = store().lock();
    return subscribe_to_issue(lock->conn(), store(), issue, user);
  }
};

TEST_F(ActivitiesTest, UpdatesSkipTheActorAndRepeatedRecipients) {
  struct Case {
    std::vector<std::string> recipients;
    std::vector<std::string> told;  // in the order written
  };
  // The third case drops Ana from the middle and keeps the others in order; the fourth keeps the
  // first mention of Cai and Ben and skips the repeats.
  const Case cases[] = {
      {{}, {}},
      {{kAna}, {}},
      {{kBen, kAna, kCai}, {kBen, kCai}},
      {{kCai, kBen, kCai, kBen}, {kCai, kBen}},
  };
  for (const Case& c : cases) {
    // Clears the rows of the case before, as the queries below read the whole table.
    exec("DELETE FROM notifications");
    ASSERT_TRUE(notify(c.recipients, update::Assigned{}));
    EXPECT_EQ(texts("SELECT user_id FROM notifications ORDER BY rowid"), c.told);
    // One call stamps its rows with one time. The count is 0 when nobody is told and 1 when two
    // people are.
    EXPECT_LE(query_integer("SELECT count(DISTINCT created_at) FROM notifications"), 1);
  }
  // These are the two rows left by the last case, one each for Cai and Ben.
  EXPECT_EQ(texts("SELECT payload FROM notifications"), std::vector<std::string>({"{\"kind\":\"assigned\"}",
                                                                                 "{\"kind\":\"assigned\"}"}));
}

TEST_F(ActivitiesTest, AFailingRecipientLeavesNoRowOfTheFanOutInTheAbandonedTransaction) {
  {
    // Declaration order matters: the transaction is destroyed before the lock, so it ends
    // uncommitted while the connection is still held.
    auto lock = store().lock();
    auto tx = Transaction::begin(lock->conn());
    // Ben stands before the unknown user, so his row may already be written when the failure
    // comes.
    auto s = record_notifications(lock->conn(), store(), kWorkspace, "i1", kAna, {kBen, "nobody", kCai},
                                  update::Completed{});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), ErrorKind::Db);
  }
  // Counted after the block, once the transaction is gone; Ben's row must have gone with it.
  EXPECT_EQ(query_integer("SELECT count(*) FROM notifications"), 0);
}

TEST_F(ActivitiesTest, FollowingIsKeptOnceAndUnfollowingIsHarmless) {
  ASSERT_TRUE(subscribe("i1", kCai));
  auto first = texts("SELECT created_at FROM subscriptions WHERE user_id = 'u-cai'");
  ASSERT_TRUE(follow_issue(store(), "i1", kBen));
  ASSERT_TRUE(follow_issue(store(), "i1", kCai));  // again: the first row stays
  EXPECT_EQ(texts("SELECT created_at FROM subscriptions WHERE user_id = 'u-cai'"), first);
  // Followers come in the order they began to follow. Cai's second follow does not move him behind
  // Ben.
  EXPECT_EQ(load_followers(store(), "i1").value(), std::vector<std::string>({kCai, kBen}));

  ASSERT_TRUE(unfollow_issue(store(), "i1", kCai));
  ASSERT_TRUE(unfollow_issue(store(), "i1", kCai));
  // Ana never followed i2, and that succeeds just as the repeated unfollow does.
  ASSERT_TRUE(unfollow_issue(store(), "i2", kAna));
  EXPECT_EQ(load_followers(store(), "i1").value(), std::vector<std::string>({kBen}));
  EXPECT_TRUE(load_followers(store(), "i2").value().empty());

  auto missing = follow_issue(store(), "no-such-task", kBen);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Db);
}

TEST_F(ActivitiesTest, InboxListsCountsAndMarksUpdates) {
  ASSERT_TRUE(notify({kBen}, update::Assigned{}, "i1"));
  ASSERT_TRUE(notify({kBen}, update::StateChanged{"Doing"}, "i2"));
  ASSERT_TRUE(notify({kBen, kCai}, update::Commented{"looks good"}, "i2"));
  // One update on i1 and two on i2: the count spans tasks but stays within the workspace.
  EXPECT_EQ(count_unread_notifications(store(), kBen, kWorkspace).value(), 3);
  EXPECT_EQ(count_unread_notifications(store(), kBen, "other-workspace").value(), 0);

  auto all = load_notifications(store(), kBen, kWorkspace, false).value();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<update::Commented>(all[0].kind));  // newest first
  EXPECT_TRUE(std::holds_alternative<update::Assigned>(all[2].kind));
  EXPECT_EQ(all[2].issue_reference, "ENG-1");
  EXPECT_EQ(all[0].issue_title, "Task i2");
  EXPECT_EQ(all[0].actor_name, std::optional<std::string>("Ana"));

  ASSERT_TRUE(mark_notification_read(store(), all[2].id));
  // The stored text is compared, so a second marking that wrote a new time would show.
  auto read_at = texts("SELECT read_at FROM notifications WHERE id = '" + all[2].id + "'");
  ASSERT_TRUE(mark_notification_read(store(), all[2].id));  // keeps the first reading time
  ASSERT_TRUE(mark_notification_read(store(), "no-such-update"));
  EXPECT_EQ(texts("SELECT read_at FROM notifications WHERE id = '" + all[2].id + "'"), read_at);

  auto unread = load_notifications(store(), kBen, kWorkspace, true).value();
  ASSERT_EQ(unread.size(), 2u);
  for (const auto& n : unread) EXPECT_FALSE(n.read_at.has_value());
  EXPECT_EQ(load_notifications(store(), kBen, kWorkspace, false).value().size(), 3u);

  // The answer is the number of rows changed: 2 of Ben's 3, as one was read above, and then 0.
  EXPECT_EQ(mark_all_notifications_read(store(), kBen, kWorkspace).value(), 2);
  EXPECT_EQ(mark_all_notifications_read(store(), kBen, kWorkspace).value(), 0);
  EXPECT_EQ(count_unread_notifications(store(), kBen, kWorkspace).value(), 0);
  EXPECT_EQ(count_unread_notifications(store(), kCai, kWorkspace).value(), 1);
}

TEST_F(ActivitiesTest, InboxShowsTheCurrentTitleAndSurvivesTheActorsAccount) {
  ASSERT_TRUE(notify({kBen}, update::Assigned{}));
  exec("UPDATE issues SET title = 'Renamed' WHERE id = 'i1'");
  // The creator is changed first so that no task still names Ana when her user row is deleted.
  exec("UPDATE issues SET creator_id = 'u-ben'; DELETE FROM users WHERE id = 'u-ana'");
  auto list = load_notifications(store(), kBen, kWorkspace, false).value();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].issue_title, "Renamed");
  // The update outlives its actor, with both the id and the name empty.
  EXPECT_EQ(list[0].actor_id, std::nullopt);
  EXPECT_EQ(list[0].actor_name, std::nullopt);
}

TEST_F(ActivitiesTest, InboxPageHoldsAtMostTwoHundred) {
  // Writes 205 unread rows, five more than a page holds; read_at is left out.
  exec("INSERT INTO notifications (id, workspace_id, user_id, issue_id, actor_id, payload, created_at) "
       "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 205) "
       "SELECT 'n' || k, 'w1', 'u-ben', 'i1', 'u-ana', '{\"kind\":\"completed\"}', "
       "'2024-01-01 00:00:00+00:00' FROM n");
  EXPECT_EQ(load_notifications(store(), kBen, kWorkspace, false).value().size(), 200u);
  // The count is not cut off at the page size.
  EXPECT_EQ(count_unread_notifications(store(), kBen, kWorkspace).value(), 205);
}

TEST_F(ActivitiesTest, HistoryIsNewestFirstAndCarriesTheOrigin) {
  ASSERT_TRUE(activity("i1", activity::Created{}));
  ASSERT_TRUE(activity("i1", activity::TitleChanged{"a", "b"}, "assistant"));
  ASSERT_TRUE(activity("i2", activity::Archived{}));

  auto history = load_issue_activities(store(), "i1").value();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<activity::TitleChanged>(history[0].kind));
  EXPECT_EQ(history[0].via, "assistant");
  EXPECT_EQ(history[1].via, "app");
  EXPECT_EQ(history[1].actor_id, kAna);

  // Three activities exist, so a limit of 2 must drop the oldest, the creation of i1.
  auto recent = load_workspace_activities(store(), kWorkspace, 2).value();
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].issue_id, "i2");
  EXPECT_EQ(load_workspace_activities(store(), "other-workspace", 10).value().size(), 0u);
}

TEST_F(ActivitiesTest, ActivitiesById) {
  ASSERT_TRUE(activity("i1", activity::Created{}));
  ASSERT_TRUE(activity("i2", activity::Created{}));
  auto ids = texts("SELECT id FROM activities ORDER BY created_at");
  ASSERT_EQ(ids.size(), 2u);

  struct Case {
    std::vector<std::string> ask;
    std::vector<std::string> answer;
  };
  // The answer is newest first whatever order was asked for, names an id once even if asked twice,
  // and leaves out unknown ids without an error.
  const Case cases[] = {
      {{}, {}},
      {{"unknown"}, {}},
      {{ids[0], ids[1]}, {ids[1], ids[0]}},
      {{ids[0], ids[0], "unknown"}, {ids[0]}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    auto found = activities_by_ids(store(), c.ask).value();
    for (const auto& a : found) got.push_back(a.id);
    EXPECT_EQ(got, c.answer);
  }
  // The activity of a deleted task is no longer found, so two ids asked give one row.
  exec("DELETE FROM issues WHERE id = 'i2'");
  EXPECT_EQ(activities_by_ids(store(), ids).value().size(), 1u);
}

}  // namespace
}  // namespace wenlo
