// Tags, comments, following and updates through the dispatcher, on the board
// of the store tests with one task, "i1".
#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "core/model/issue.hpp"
#include "core/records/issue_edit.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

using Kind = Answer::Kind;

// Host and test work on the same board store, so rows the test writes directly are seen by the
// commands, and the queries here read what the commands left behind.
class LabelCommentCommandsTest : public test::BoardHostFixture {
 protected:
  void SetUp() override {
    BoardHostFixture::SetUp();
    insert_task("i1", 1);
    start(all_commands());
  }
  // Gives the first value found. An empty string can mean that no row matched or that the value
  // itself is empty, so a check against "" accepts both.
  std::string query_text(const std::string& sql) {
    auto rows = texts(sql);
    return rows.empty() ? std::string() : rows.front();
  }
  std::int64_t local_users() { return query_integer("SELECT count(*) FROM users WHERE display_name = 'You'"); }
  // Ana moves the task, which tells everyone following it.
  void ana_moves(const char* column) {
    // Goes straight to the store because the commands act as the local user, and the inbox test
    // needs updates caused by somebody else. A failed assertion leaves only this helper; the
    // calling test runs on.
    ASSERT_TRUE(move_issue(store(), "i1", kAna, column, std::nullopt, std::nullopt));
  }
};

TEST_F(LabelCommentCommandsTest, TagsNeedNoLocalUserButCommentsAreByIt) {
  // The name is sent with a space on either side and must come back trimmed.
  json::Value tag = value_of("create_label", R"({"workspaceId":"w1","name":" bug ","color":"#f00"})");
  EXPECT_EQ(tag["name"], "bug");
  EXPECT_EQ(tag["workspaceId"], "w1");
  EXPECT_EQ(local_users(), 0);

  json::Value comment = value_of("add_comment", R"({"issueId":"i1","body":"Looks fine","parentId":null})");
  // The first comment creates the local user; before it the board has none named "You".
  EXPECT_EQ(local_users(), 1);
  std::string you = query_text("SELECT id FROM users WHERE display_name = 'You'");
  EXPECT_EQ(comment["authorId"], you);
  EXPECT_TRUE(comment["parentId"].is_null());
  json::Value reply = value_of(
      "add_comment", R"({"issueId":"i1","body":"Agreed","parentId":")" + comment["id"].get<std::string>() + "\"}");
  EXPECT_EQ(reply["parentId"], comment["id"]);

  // expect_steps puts these ids in place of {C} and {T}, so both rows must exist before the steps
  // are built.
  std::map<std::string, std::string> ids{{"C", comment["id"]}, {"T", tag["id"]}};
  // Order matters: the first delete of each pair succeeds and the second finds nothing left. The
  // comment can be deleted although it has a reply.
  const test::Step steps[] = {
      {"delete_comment", R"({"id":"{C}"})", Kind::Value, "null"},
      {"delete_comment", R"({"id":"{C}"})", Kind::Error, R"({"code":"not-found","message":"comment not found"})"},
      {"delete_label", R"({"id":"{T}"})", Kind::Value, "null"},
      {"delete_label", R"({"id":"{T}"})", Kind::Error, R"({"code":"not-found","message":"tag not found"})"},
  };
  expect_steps(steps, ids);
  // Passes when the row is gone and also when it remains with an empty body.
  EXPECT_EQ(query_text("SELECT body FROM comments WHERE id = '" + ids["C"] + "'"), "");
}

TEST_F(LabelCommentCommandsTest, FollowingAnswersTheWish) {
  // The answer is the state after the call, not whether it changed, so following twice answers
  // true both times.
  const test::Step steps[] = {
      {"set_following", R"({"issueId":"i1","following":false})", Kind::Value, "false"},
      {"set_following", R"({"issueId":"i1","following":true})", Kind::Value, "true"},
      {"set_following", R"({"issueId":"i1","following":true})", Kind::Value, "true"},
      {"set_following", R"({"issueId":"i1","following":"yes"})", Kind::ShellText,
       "invalid args `following` for command `set_following`: invalid type: string \"yes\", expected a boolean"},
  };
  expect_steps(steps);
  EXPECT_EQ(value_of("issue_detail", R"({"id":"i1"})")["following"], true);
  // The 34 characters compared end right after the "message" key, which pins the error code and
  // leaves the wording of the database's message open.
  EXPECT_EQ(call("set_following", R"({"issueId":"gone","following":true})").text.substr(0, 34),
            R"({"code":"database-error","message")");
}

TEST_F(LabelCommentCommandsTest, TheInboxListsCountsAndClearsTheLocalUsersUpdates) {
  // Following has to come before the moves, since a move tells only those who follow the task at
  // that time.
  value_of("set_following", R"({"issueId":"i1","following":true})");
  ana_moves(kDoing);
  ana_moves(kDone);

  json::Value inbox = value_of("list_updates", R"({"workspaceId":"w1","unreadOnly":true})");
  ASSERT_EQ(inbox["updates"].size(), 2u);
  EXPECT_EQ(inbox["unread"], 2);
  EXPECT_EQ(inbox["updates"][0]["actorId"], kAna);
  // Just one of the two updates is marked by id, which leaves the other for mark_all_updates_read.
  std::map<std::string, std::string> ids{{"N", inbox["updates"][1]["id"]}};

  // The unread count runs from 2 to 1 to 0. Marking the same update again, or an unknown id,
  // answers null and changes nothing. Marking all answers how many it changed, so 1 and then 0.
  // Workspace "w2" counts 0 because updates are counted by workspace.
  const test::Step steps[] = {
      {"unread_updates", R"({"workspaceId":"w1"})", Kind::Value, "2"},
      {"mark_update_read", R"({"id":"{N}"})", Kind::Value, "null"},
      {"mark_update_read", R"({"id":"{N}"})", Kind::Value, "null"},
      {"mark_update_read", R"({"id":"gone"})", Kind::Value, "null"},
      {"unread_updates", R"({"workspaceId":"w1"})", Kind::Value, "1"},
      {"unread_updates", R"({"workspaceId":"w2"})", Kind::Value, "0"},
      {"mark_all_updates_read", R"({"workspaceId":"w1"})", Kind::Value, "1"},
      {"mark_all_updates_read", R"({"workspaceId":"w1"})", Kind::Value, "0"},
      {"unread_updates", R"({"workspaceId":"w1"})", Kind::Value, "0"},
      {"list_updates", R"({"workspaceId":"w1","unreadOnly":true})", Kind::Value, R"({"updates":[],"unread":0})"},
      {"list_updates", R"({"workspaceId":"w1"})", Kind::ShellText,
       "invalid args `unreadOnly` for command `list_updates`: command list_updates missing required key unreadOnly"},
  };
  expect_steps(steps, ids);
  // Read updates stay in the list; they are left out only when unreadOnly is true.
  EXPECT_EQ(value_of("list_updates", R"({"workspaceId":"w1","unreadOnly":false})")["updates"].size(), 2u);
}

TEST_F(LabelCommentCommandsTest, RefusalsAnswerTheirSentences) {
  // This tag makes the later create of "bug" a conflict; the different colour does not help,
  // because the name alone decides.
  value_of("create_label", R"({"workspaceId":"w1","name":"bug","color":"#f00"})");
  // Two kinds of refusal are kept apart. A missing key is turned away by the shell while the
  // arguments are read, whereas a blank name or body passes that reading and is refused by the job
  // with a code and a sentence.
  const test::Step steps[] = {
      {"create_label", R"({"workspaceId":"w1","name":"  ","color":"#f00"})", Kind::Error,
       R"({"code":"invalid","message":"A tag needs a name."})"},
      {"create_label", R"({"workspaceId":"w1","name":"bug","color":"#0f0"})", Kind::Error,
       R"({"code":"conflict","message":"There's already a tag called \"bug\"."})"},
      {"create_label", R"({"workspaceId":"w1","name":"bug"})", Kind::ShellText,
       "invalid args `color` for command `create_label`: command create_label missing required key color"},
      {"add_comment", R"({"issueId":"i1","body":" \n\t"})", Kind::Error,
       R"({"code":"invalid","message":"Write something first."})"},
      {"add_comment", R"({"issueId":"i1"})", Kind::ShellText,
       "invalid args `body` for command `add_comment`: command add_comment missing required key body"},
      {"delete_comment", R"({"id":"gone"})", Kind::Error, R"({"code":"not-found","message":"comment not found"})"},
  };
  expect_steps(steps);
  EXPECT_EQ(query_integer("SELECT count(*) FROM comments"), 0);
}

}  // namespace
}  // namespace wenlo::commands
