#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "core/replica/snapshot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/store/board_fixture.hpp"
#include "core/model/issue.hpp"
#include "core/model/issue_changes.hpp"
#include "core/replica/pull.hpp"
#include "core/replica/replicas.hpp"

namespace wenlo {
namespace {

class SnapshotTest : public test::BoardFixture {
 protected:
  // entity, entity id and clock of every journal entry, in clock order.
  std::vector<std::string> journal_order() {
    return texts("SELECT entity || ' ' || entity_id FROM sync_ops ORDER BY hlc_wall, hlc_counter");
  }
  std::uint64_t snapshot() {
    auto n = export_workspace_snapshot(store(), kWorkspace);
    EXPECT_TRUE(n) << n.error().display();
    return n.value_or(0);
  }
};

TEST_F(SnapshotTest, ReferredRowsGoOutFirst) {
  // A sub-task whose id sorts ahead of its parent's, and a reply ahead of its comment.
  insert_task("b-parent", 1);
  insert_task("a-child", 2);
  exec("UPDATE issues SET parent_id = 'b-parent' WHERE id = 'a-child';"
       "INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at) VALUES "
       "('b-first', 'b-parent', 'u-ben', 'Hi', '2024-01-02 00:00:00+00:00', '2024-01-02 00:00:00+00:00'),"
       "('a-reply', 'b-parent', 'u-ana', 'Re', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');"
       "UPDATE comments SET parent_id = 'b-first' WHERE id = 'a-reply'");
  EXPECT_EQ(snapshot(), 12u);  // 2 users, a team, 5 columns, 2 tasks, 2 comments
  auto order = journal_order();
  auto at = [&](const std::string& entry) { return std::ranges::find(order, entry) - order.begin(); };
  EXPECT_LT(at("users u-ana"), at("teams t1"));
  EXPECT_LT(at("users u-ben"), at("teams t1"));
  EXPECT_LT(at("issues b-parent"), at("issues a-child"));
  EXPECT_LT(at("comments b-first"), at("comments a-reply"));
  // Users go out once, though several rows name them.
  EXPECT_EQ(std::ranges::count(order, "users u-ana"), 1);
}

TEST_F(SnapshotTest, AnotherWritersDeleteNeverFallsBehindTheSnapshot) {
  for (int i = 0; i < 300; ++i) insert_task("t" + std::to_string(i), i + 1);
  auto other = open_store_file(path());
  ASSERT_TRUE(other);
  std::atomic<bool> started = false;
  // Another program deletes tasks while the snapshot runs.
  std::thread deleter([&] {
    started = true;
    for (int i = 0; i < 300; i += 3) ASSERT_TRUE(delete_issue(*other, "t" + std::to_string(i)));
  });
  while (!started) std::this_thread::yield();
  snapshot();
  deleter.join();
  // Either the snapshot saw a task deleted, or its insert is older than the delete.
  EXPECT_TRUE(texts("SELECT s.entity_id FROM sync_ops s JOIN sync_ops d ON d.entity = 'issues' AND "
                    "d.entity_id = s.entity_id AND d.op = 'delete' WHERE s.entity = 'issues' AND s.op = 'insert' "
                    "AND (s.hlc_wall > d.hlc_wall OR (s.hlc_wall = d.hlc_wall AND s.hlc_counter > d.hlc_counter))")
                  .empty());
  EXPECT_EQ(query_integer("SELECT COUNT(*) FROM sync_ops s WHERE s.entity = 'issues' AND s.op = 'insert' AND NOT EXISTS "
                          "(SELECT 1 FROM issues i WHERE i.id = s.entity_id) AND NOT EXISTS (SELECT 1 FROM sync_ops d "
                          "WHERE d.entity_id = s.entity_id AND d.op = 'delete')"),
            0);
}

TEST(NewMembers, WorkOfAMemberWhoJoinsLaterLandsElsewhere) {
  test::Replicas replicas(2);
  ASSERT_TRUE(create_team(*replicas[0].store, test::kSharedWorkspace, "Core", "CORE"));
  replicas.settle();
  // A member who joins the first device after its workspace was linked.
  User late;
  late.id = "u-late";
  late.email = "late@example.com";
  late.display_name = "Late";
  ASSERT_TRUE(upsert_user(*replicas[0].store, late));
  NewIssue n;
  n.workspace_id = test::kSharedWorkspace;
  n.team_id = load_teams(*replicas[0].store, test::kSharedWorkspace).value().front().id;
  n.title = "By the new member";
  n.creator_id = "u-late";
  auto task = create_issue(*replicas[0].store, n);
  ASSERT_TRUE(task) << task.error().display();
  replicas.settle();
  auto there = load_issue(*replicas[1].store, task->id);
  ASSERT_TRUE(there) << there.error().display();
  EXPECT_EQ(there->creator_id, "u-late");
  EXPECT_EQ(load_user(*replicas[1].store, "u-late").value().email, "late@example.com");
}

TEST(SnapshotClocks, ASnapshotSentBeforePullingRevertsNoNewerEdit) {
  test::Replicas replicas(2);
  const std::string task = replicas.team_and_task("First");
  replicas.settle();
  // The second device edits; the first exports its snapshot before it pulled that.
  IssuePatch newer;
  newer.title = "Newer";
  newer.priority = Priority::High;
  ASSERT_TRUE(update_issue(*replicas[1].store, task, replicas[1].user, newer));
  replicas.push(replicas[1]);
  ASSERT_TRUE(export_workspace_snapshot(*replicas[0].store, test::kSharedWorkspace));
  replicas.settle();
  for (std::size_t i = 0; i < replicas.size(); ++i) {
    auto there = load_issue(*replicas[i].store, task).value();
    EXPECT_EQ(there.title, "Newer") << "replica " << i;
    EXPECT_EQ(there.priority, Priority::High) << "replica " << i;
  }
}

}  // namespace
}  // namespace wenlo
