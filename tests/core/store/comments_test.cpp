/*
 * Runs comment creation, loading and deletion against a board with one task and checks the
 * returned value, the stored rows and the sync journal together. Ana and Ben follow the task from
 * the start while Cai does not, which lets the tests separate telling followers from skipping the
 * author. After a refused call the tests count table rows, because an error result alone would not
 * show that nothing was written.
 */
#include <gtest/gtest.h>

#include "core/json/value_tree.hpp"
#include "core/model/issue.hpp"
#include "core/records/activities.hpp"
#include "core/records/comments.hpp"
#include "core/store/board_fixture.hpp"

namespace wenlo {
namespace {

class CommentsTest : public test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    insert_task("i1", 1);
    // Ana filed the task and Ben owns it; both follow it.
    ASSERT_TRUE(follow_issue(store(), "i1", kAna));
    ASSERT_TRUE(follow_issue(store(), "i1", kBen));
  }
  // Sorted by user, so expectations don't depend on the order of insertion. A follower told twice
  // would appear twice.
  std::vector<std::string> told() { return texts("SELECT user_id FROM notifications ORDER BY user_id"); }
};

TEST_F(CommentsTest, EmptyBodiesAreRefusedBeforeAnythingIsWritten) {
  // The last body is U+3000, the ideographic space, so blankness reaches beyond ASCII: a check for
  // space, tab, CR and LF alone would let it through.
  for (std::string_view body : {"", "   ", " \t\r\n ", "\u3000"}) {
    auto c = add_comment(store(), "i1", kBen, body, std::nullopt);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().kind(), ErrorKind::Invalid);
    EXPECT_EQ(c.error().message(), "Write something first.");
  }
  EXPECT_EQ(query_integer("SELECT count(*) FROM comments"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(CommentsTest, AddingTellsTheFollowersButNotTheAuthorAndJournalsTheInsert) {
  auto c =
      add_comment(store().with_via("assistant"), "i1", kCai, "  First <b>look</b>:\n fine  ", std::nullopt).value();
  // The body is kept exactly as passed, outer spaces, markup and line break included. Only the
  // notification excerpt is cleaned: markup dropped, whitespace runs folded to one space and the
  // ends trimmed, giving "First look: fine".
  EXPECT_EQ(c.body, "  First <b>look</b>:\n fine  ");
  EXPECT_EQ(c.via, "assistant");
  EXPECT_EQ(c.created_at, c.updated_at);

  // Cai is not told of a first comment, and follows the task afterwards.
  EXPECT_EQ(told(), std::vector<std::string>({kAna, kBen}));
  EXPECT_EQ(texts("SELECT payload FROM notifications LIMIT 1"),
            std::vector<std::string>({"{\"kind\":\"commented\",\"excerpt\":\"First look: fine\"}"}));
  // Two rows but one distinct time: the notifications of a single comment share a timestamp.
  EXPECT_EQ(query_integer("SELECT count(DISTINCT created_at) FROM notifications"), 1);
  EXPECT_EQ(load_followers(store(), "i1").value(), std::vector<std::string>({kAna, kBen, kCai}));

  auto entries = journal("comments", c.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  // The insert entry holds the comment's whole JSON except updatedAt, so erasing that key from the
  // returned value gives the exact fields expected.
  auto expected = json::to_value(c);
  expected.erase("updatedAt");
  EXPECT_EQ(entries[0].fields, expected);
  EXPECT_TRUE(entries[0].fields["parentId"].is_null());
  EXPECT_EQ(entries[0].fields["via"], "assistant");
  // Comments leave the task's history and its time alone.
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), 0);
  EXPECT_EQ(texts("SELECT updated_at FROM issues"), std::vector<std::string>({"2024-01-01 00:00:00+00:00"}));

  // A second comment by Cai tells the others; the author again hears nothing.
  exec("DELETE FROM notifications");
  // Cai follows the task by now, so being left out here can only come from being the author. The
  // first comment could not show that, as Cai was no follower beforehand.
  auto reply = add_comment(store(), "i1", kCai, "and a reply", c.id).value();
  EXPECT_EQ(reply.parent_id, std::optional<std::string>(c.id));
  EXPECT_EQ(told(), std::vector<std::string>({kAna, kBen}));
}

TEST_F(CommentsTest, RowsThatDoNotExistAbandonTheWholeComment) {
  struct Case {
    const char* issue;
    const char* author;
    std::optional<std::string_view> parent;
    ErrorKind kind;
  };
  // A missing task or author surfaces as a Db error, while a missing parent is reported as
  // NotFound.
  const Case cases[] = {
      {"no-such-task", kBen, std::nullopt, ErrorKind::Db},
      {"i1", "no-such-user", std::nullopt, ErrorKind::Db},
      {"i1", kCai, "no-such-comment", ErrorKind::NotFound},
  };
  for (const Case& c : cases) {
    auto added = add_comment(store(), c.issue, c.author, "hello", c.parent);
    ASSERT_FALSE(added) << c.issue << " " << c.author;
    EXPECT_EQ(added.error().kind(), c.kind);
  }
  EXPECT_EQ(query_integer("SELECT count(*) FROM comments"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM notifications"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
  // Cai wrote the last case and is not among the initial followers, so a follow that outlived the
  // failed comment would make this 3.
  EXPECT_EQ(load_followers(store(), "i1").value().size(), 2u);
}

TEST_F(CommentsTest, DeletingLeavesATombstoneInPlaceOnce) {
  auto first = add_comment(store(), "i1", kBen, "one", std::nullopt).value();
  ASSERT_TRUE(add_comment(store(), "i1", kBen, "two", first.id));
  auto third = add_comment(store(), "i1", kAna, "three", std::nullopt).value();
  ASSERT_TRUE(delete_comment(store(), first.id));

  auto list = load_issue_comments(store(), "i1").value();
  // The deleted comment keeps its row and its place in the list, so the reply's parent id still
  // leads to an entry.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, first.id);
  EXPECT_EQ(list[0].body, "");
  ASSERT_TRUE(list[0].deleted_at.has_value());
  EXPECT_EQ(list[0].created_at, first.created_at);
  EXPECT_EQ(list[1].parent_id, std::optional<std::string>(first.id));  // the reply keeps its parent
  EXPECT_EQ(list[2].id, third.id);

  auto entries = journal("comments", first.id);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].op, "update");
  // Deleting journals just the two changed fields. The time is taken from the reloaded row because
  // the entry has to carry the very moment that was stored.
  json::Value expected = json::Value::object();
  expected["body"] = "";
  expected["deletedAt"] = json::to_value(*list[0].deleted_at);
  EXPECT_EQ(entries[1].fields, expected);

  // A tombstone counts as missing: deleting it again gives the same NotFound as an id that never
  // existed, and the journal stays at two entries.
  for (const std::string& id : {first.id, std::string("no-such-comment")}) {
    auto again = delete_comment(store(), id);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), ErrorKind::NotFound);
    EXPECT_STREQ(again.error().entity(), "comment");
  }
  EXPECT_EQ(journal("comments", first.id).size(), 2u);
}

}  // namespace
}  // namespace wenlo
