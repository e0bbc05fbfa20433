// Columns, tags, comments, following and the updates inbox.
#include <gtest/gtest.h>

#include "core/model/activity.hpp"
#include "core/records/activities.hpp"
#include "core/records/columns.hpp"
#include "core/records/comments.hpp"
#include "core/records/labels_links.hpp"
#include "ops/column_ops.hpp"
#include "ops/comment_ops.hpp"
#include "ops/inbox_ops.hpp"
#include "ops/label_ops.hpp"
#include "ops/ops_fixture.hpp"

namespace wenlo {
namespace {

// Runs the column, tag, comment, following and inbox operations against a real store and checks
// both the returned value and the rows left behind. Each test builds one context and passes it, or
// just its store, to the operations, so a user resolved by one call is still held by the context
// for the next. Column and tag tests also check that no local user was made, while a first comment
// must make one. Tests that need a known person set the explicit user, which is taken without any
// lookup.
class BoardOpsTest : public test::BoardOps {
 protected:
  NewColumn column(const std::string& name, const std::string& kind) {
    return NewColumn{kTeam, name, kind, "#123456", std::nullopt, std::nullopt};
  }
  // Counts by the display name given to a local user when one is made, so other people in the
  // store do not disturb the number.
  std::int64_t local_users() { return query_integer("SELECT count(*) FROM users WHERE display_name = 'You'"); }
};

// Kinds are matched exactly, case included: "started" passes while "Started" and the empty word
// are refused.
TEST_F(BoardOpsTest, AColumnKindIsAnExactWord) {
  struct Case {
    const char* kind;
    bool accepted;
  } cases[] = {{"started", true}, {"Started", false}, {"done", false}, {"canceled", true}, {"", false}};
  OpsContext ctx = context();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The counter gives every attempt its own name, so a refusal can only come from the kind and
    // never from a duplicate name.
    auto made = add_column(ctx, column("Column " + std::to_string(++n), c.kind));
    if (c.accepted) {
      ASSERT_TRUE(made) << made.error().display();
      EXPECT_EQ(json::word_of(made->kind), std::string(c.kind));
      // A column made without an icon reads back with an empty string.
      EXPECT_EQ(made->icon, "");
    } else {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().display(), "That is not a kind of column.");
    }
  }
  // The board starts with five columns and two of the five cases are accepted, so 5 + 2 = 7; a
  // refused kind leaves no row.
  EXPECT_EQ(query_integer("SELECT count(*) FROM workflow_states WHERE team_id = 't1'"), 7);
  EXPECT_EQ(local_users(), 0);
}

TEST_F(BoardOpsTest, ANewColumnFollowsTheColumnItIsPutAfter) {
  OpsContext ctx = context();
  NewColumn review = column("Review", "started");
  // Naming the column to follow puts the new one between Doing and Done instead of at the end.
  review.after = kDoing;
  review.icon = "eye";
  auto made = add_column(ctx, review);
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(made->icon, "eye");
  EXPECT_EQ(texts("SELECT name FROM workflow_states WHERE team_id = 't1' ORDER BY position, id"),
            (std::vector<std::string>{"Backlog", "Todo", "Doing", "Review", "Done", "Canceled"}));
  // Names clash regardless of case, and the message repeats the spelling that was just asked for,
  // not the stored "Review".
  auto twice = add_column(ctx, column("review", "started"));
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().display(), "There is already a review column.");
}

TEST_F(BoardOpsTest, EditingAColumnChangesOnlyWhatIsGivenAndABadKindNothing) {
  OpsContext ctx = context();
  auto renamed = edit_column(ctx, ColumnPatch{kDoing, "In progress", std::nullopt, std::nullopt, std::nullopt});
  ASSERT_TRUE(renamed) << renamed.error().display();
  EXPECT_EQ(renamed->name, "In progress");
  EXPECT_EQ(renamed->kind, StateKind::Started);
  EXPECT_EQ(renamed->color, "#888");

  // The name is valid here and only the kind is bad. The whole patch must be dropped, so the name
  // stays "In progress".
  auto refused = edit_column(ctx, ColumnPatch{kDoing, "Busy", std::nullopt, std::nullopt, "Started"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "That is not a kind of column.");
  EXPECT_EQ(texts("SELECT name FROM workflow_states WHERE id = 's-doing'"), std::vector<std::string>{"In progress"});

  auto rekinded = edit_column(ctx, ColumnPatch{kDoing, std::nullopt, "#fff", "spark", "completed"});
  ASSERT_TRUE(rekinded);
  EXPECT_EQ(rekinded->kind, StateKind::Completed);
  EXPECT_EQ(rekinded->icon, "spark");
}

TEST_F(BoardOpsTest, ColumnsAreReorderedAndRemovedByTheStoreRules) {
  OpsContext ctx = context();
  auto moved = move_column(ctx.store, kDone, kBacklog, kTodo);
  ASSERT_TRUE(moved) << moved.error().display();
  EXPECT_EQ(texts("SELECT name FROM workflow_states WHERE team_id = 't1' ORDER BY position, id"),
            (std::vector<std::string>{"Backlog", "Done", "Todo", "Doing", "Canceled"}));

  insert_task("i-1", 1, kTodo);
  // Without a destination, a column that still holds tasks is kept, and the message gives their
  // number. With one, as below, the tasks move first and then the column goes.
  auto held = delete_column(ctx.store, kTodo, std::nullopt);
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().display(), "Todo still has 1 task in it. Say which column they should move to.");
  ASSERT_TRUE(delete_column(ctx.store, kTodo, kDoing));
  EXPECT_EQ(texts("SELECT state_id FROM issues WHERE id = 'i-1'"), std::vector<std::string>{kDoing});
  auto gone = delete_column(ctx.store, kTodo, std::nullopt);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().display(), "column not found");
}

TEST_F(BoardOpsTest, TagsAreMadeWithoutTheLocalUser) {
  OpsContext ctx = context();
  auto tag = create_label(ctx.store, kWorkspace, "  Bug ", "#f00");
  ASSERT_TRUE(tag) << tag.error().display();
  EXPECT_EQ(tag->name, "Bug");
  auto blank = create_label(ctx.store, kWorkspace, "  ", "#f00");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().display(), "A tag needs a name.");
  EXPECT_EQ(local_users(), 0);
}

TEST_F(BoardOpsTest, TheWorkspaceLabelMapListsEveryTagAndEveryTaggedTask) {
  OpsContext ctx = context();
  auto empty = load_workspace_labels(ctx, kWorkspace);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->labels.empty());
  EXPECT_TRUE(empty->issue_labels.empty());

  insert_task("i-1", 1);
  insert_task("i-2", 2);
  // An archived task keeps its tags and must still appear in the map.
  exec("UPDATE issues SET archived_at = '2024-01-02 00:00:00+00:00' WHERE id = 'i-2'");
  auto bug = create_label(store(), kWorkspace, "Bug", "#f00").value();
  auto api = create_label(store(), kWorkspace, "API", "#00f").value();
  auto unused = create_label(store(), kWorkspace, "Unused", "#0f0").value();
  ASSERT_TRUE(set_issue_labels(store(), "i-1", {bug.id, api.id}));
  ASSERT_TRUE(set_issue_labels(store(), "i-2", {bug.id}));

  auto map = load_workspace_labels(ctx, kWorkspace);
  ASSERT_TRUE(map) << map.error().display();
  ASSERT_EQ(map->labels.size(), 3u);
  // Tags come back by name, not in the order they were made: Bug was created first, yet API leads.
  // Unused is listed though no task carries it.
  EXPECT_EQ(map->labels[0].name, "API");
  EXPECT_EQ(map->labels[2].id, unused.id);
  ASSERT_EQ(map->issue_labels.size(), 2u);
  EXPECT_EQ(map->issue_labels.at("i-1").size(), 2u);
  EXPECT_EQ(map->issue_labels.at("i-2"), std::vector<std::string>{bug.id});

  // An unknown workspace gives an empty map, not an error.
  auto unknown = load_workspace_labels(ctx, "w-none");
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->labels.empty());
  EXPECT_TRUE(unknown->issue_labels.empty());
  EXPECT_EQ(local_users(), 0);
}

TEST_F(BoardOpsTest, ACommentOnAFreshDatabaseIsPostedByYou) {
  insert_task("i-1", 1);
  OpsContext ctx = context();
  auto comment = post_comment(ctx, "i-1", "First!", std::nullopt);
  ASSERT_TRUE(comment) << comment.error().display();
  EXPECT_EQ(local_users(), 1);
  // Posting resolves the acting user and stores the id in the context, so the reply below reuses
  // it.
  EXPECT_EQ(comment->author_id, ctx.resolved_user_id);
  auto reply = post_comment(ctx, "i-1", "Second", comment->id);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->parent_id, comment->id);
  auto empty = post_comment(ctx, "i-1", "   ", std::nullopt);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().display(), "Write something first.");
  // Posting makes the author a follower, and two comments still leave a single entry.
  EXPECT_EQ(load_followers(store(), "i-1").value(), std::vector<std::string>{*ctx.resolved_user_id});
}

TEST_F(BoardOpsTest, FollowingAnswersTheWishAndIsHarmlessTwice) {
  insert_task("i-1", 1);
  OpsContext ctx = context();
  ctx.explicit_user_id = kBen;
  // The order covers both changes and both repeats, starting with an unfollow when nobody follows.
  // The result is the state asked for, not whether anything changed.
  for (bool following : {false, true, true, false, false}) {
    SCOPED_TRACE(following);
    EXPECT_EQ(set_issue_following(ctx, "i-1", following), following);
    auto followers = load_followers(store(), "i-1").value();
    EXPECT_EQ(followers.size(), following ? 1u : 0u);
  }
}

TEST_F(BoardOpsTest, TheInboxListsAndCountsTheActingUsersUpdates) {
  insert_task("i-1", 1);
  insert_task("i-2", 2);
  ASSERT_TRUE(follow_issue(store(), "i-1", kBen));
  ASSERT_TRUE(follow_issue(store(), "i-2", kBen));
  // Ben follows both tasks and Ana writes, so he gets one update from the first task and two from
  // the second.
  ASSERT_TRUE(add_comment(store(), "i-1", kAna, "one", std::nullopt));
  ASSERT_TRUE(add_comment(store(), "i-2", kAna, "two", std::nullopt));
  ASSERT_TRUE(add_comment(store(), "i-2", kAna, "three", std::nullopt));
  OpsContext ctx = context();
  ctx.explicit_user_id = kBen;

  auto all = load_inbox(ctx, kWorkspace, false).value();
  ASSERT_EQ(all.updates.size(), 3u);
  EXPECT_EQ(all.unread, 3u);
  ASSERT_TRUE(mark_notification_read(store(), all.updates[0].id));

  // The flag keeps only unread updates. One of three was read, so two remain here, while the full
  // list below still has three.
  auto unread = load_inbox(ctx, kWorkspace, true).value();
  EXPECT_EQ(unread.updates.size(), 2u);
  EXPECT_EQ(unread.unread, 2u);
  EXPECT_EQ(load_inbox(ctx, kWorkspace, false).value().updates.size(), 3u);
  EXPECT_EQ(count_unread_updates(ctx, kWorkspace), 2u);

  // The result is how many updates this call turned to read, hence 2 and then 0.
  EXPECT_EQ(mark_inbox_read(ctx, kWorkspace), 2u);
  EXPECT_EQ(mark_inbox_read(ctx, kWorkspace), 0u);
  EXPECT_EQ(count_unread_updates(ctx, kWorkspace), 0u);
  EXPECT_EQ(load_inbox(ctx, kWorkspace, true).value().updates.size(), 0u);
}

}  // namespace
}  // namespace wenlo
