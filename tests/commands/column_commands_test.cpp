// The column commands through the dispatcher, on the board of the store
// tests: "t1" with Backlog, Todo, Doing, Done and Canceled; "t2" with one
// column, "s-other".
#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

using Kind = Answer::Kind;

class ColumnCommandsTest : public test::BoardHostFixture {
 protected:
  void SetUp() override {
    BoardHostFixture::SetUp();
    add_second_team();
    insert_task("i1", 1);
    start(all_commands());
  }
  // Column names in the order the list command answers, which is how the tests observe positions.
  // The team id is joined into the JSON unescaped, so it must hold no quote.
  std::vector<std::string> names(const char* team = "t1") {
    std::vector<std::string> out;
    for (const json::Value& c : value_of("list_workflow_states", std::string(R"({"teamId":")") + team + "\"}"))
      out.push_back(c["name"].get<std::string>());
    return out;
  }
};

TEST_F(ColumnCommandsTest, AddingChangingReorderingAndRemovingColumns) {
  EXPECT_EQ(names(), (std::vector<std::string>{"Backlog", "Todo", "Doing", "Done", "Canceled"}));

  // As an array in field order, its icon and place none: an empty icon at the end.
  json::Value review = value_of("create_workflow_state", R"({"args":["t1","Review","started","#0af",null,null]})");
  // The null icon is stored as empty text and not as null, and the null place puts the column
  // after Canceled.
  EXPECT_EQ(review["icon"], "");
  EXPECT_EQ(review["kind"], "started");
  EXPECT_EQ(names().back(), "Review");
  // The id is made by the command, so the later requests are put together around it.
  std::string id = review["id"];

  // With no field but the id, an update changes nothing and answers the whole column, equal to
  // what creation answered.
  EXPECT_EQ(value_of("update_workflow_state", R"({"args":{"id":")" + id + R"("}})"), review);
  json::Value renamed =
      value_of("update_workflow_state", R"({"args":{"id":")" + id + R"(","name":"QA","kind":"completed"}})");
  EXPECT_EQ(renamed["name"], "QA");
  EXPECT_EQ(renamed["kind"], "completed");
  // The colour was not sent, so it keeps its value: a field left out means no change and not an
  // empty one.
  EXPECT_EQ(renamed["color"], "#0af");

  // Both neighbours are given, so the new position falls between theirs and no other column has to
  // move.
  value_of("move_workflow_state", R"({"id":")" + id + R"(","after":"s-backlog","before":"s-todo"})");
  EXPECT_EQ(names(), (std::vector<std::string>{"Backlog", "QA", "Todo", "Doing", "Done", "Canceled"}));
  // Neither neighbour: the key of an empty board, level with Backlog's.
  EXPECT_EQ(value_of("move_workflow_state", R"({"id":")" + id + R"(","after":null})")["position"], "a0");
  // QA and Backlog now share the position a0, so the made id sorts before s-backlog and decides
  // the order. Code that reads columns must keep this second sort key, or their order would be
  // undefined.
  EXPECT_EQ(names()[0], "QA") << "ties go by id";

  json::Value after = value_of("create_workflow_state",
                               R"({"args":{"teamId":"t1","name":"Ready","kind":"unstarted","color":"#fff",)"
                               R"("icon":"flag","after":"s-todo"}})");
  EXPECT_EQ(after["icon"], "flag");
  EXPECT_EQ(names(), (std::vector<std::string>{"QA", "Backlog", "Todo", "Ready", "Doing", "Done", "Canceled"}));

  EXPECT_EQ(call("delete_workflow_state", R"({"id":"s-todo","moveTo":"s-doing"})").text, "null");
  // Read from the table itself, since the column list would not show whether the task was moved or
  // lost.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE state_id = 's-doing'"), 1);
  EXPECT_EQ(call("delete_workflow_state", R"({"id":"s-backlog","moveTo":null})").text, "null");
  EXPECT_EQ(names(), (std::vector<std::string>{"QA", "Ready", "Doing", "Done", "Canceled"}));
}

TEST_F(ColumnCommandsTest, RefusalsAnswerTheirSentences) {
  const test::Step steps[] = {
      {"create_workflow_state", R"({"args":["t1","Review","Started","#0af",null,null]})", Kind::Error,
       R"({"code":"invalid","message":"That is not a kind of column."})"},
      {"create_workflow_state", R"({"args":["t1","  ","started","#0af",null,null]})", Kind::Error,
       R"({"code":"invalid","message":"A column needs a name."})"},
      {"create_workflow_state", R"({"args":["t1","Todo","started","#0af",null,null]})", Kind::Error,
       R"({"code":"conflict","message":"There is already a Todo column."})"},
      {"create_workflow_state", R"({"args":["t1","todo ","started","#0af",null,null]})", Kind::Error,
       R"({"code":"conflict","message":"There is already a todo column."})"},
      {"create_workflow_state", R"({"args":["no-team","X","started","#0af",null,null]})", Kind::Error,
       R"({"code":"not-found","message":"team not found"})"},
      {"create_workflow_state", R"({"args":["t1","X","started"]})", Kind::ShellText,
       "invalid args `args` for command `create_workflow_state`: invalid length 3, expected struct NewColumn with 6 "
       "elements"},
      {"update_workflow_state", R"({"args":{"id":"s-todo","kind":"done"}})", Kind::Error,
       R"({"code":"invalid","message":"That is not a kind of column."})"},
      {"update_workflow_state", R"({"args":{"id":"gone","name":"X"}})", Kind::Error,
       R"({"code":"not-found","message":"column not found"})"},
      {"delete_workflow_state", R"({"id":"s-todo"})", Kind::Error,
       R"({"code":"invalid","message":"Todo still has 1 task in it. Say which column they should move to."})"},
      {"delete_workflow_state", R"({"id":"s-todo","moveTo":"s-todo"})", Kind::Error,
       R"({"code":"invalid","message":"A column cannot move its tasks to itself."})"},
      {"delete_workflow_state", R"({"id":"s-todo","moveTo":"s-other"})", Kind::Error,
       R"({"code":"invalid","message":"Tasks can only move to a column on the same board."})"},
      {"delete_workflow_state", R"({"id":"s-other"})", Kind::Error,
       R"({"code":"invalid","message":"That is the last column. A board needs somewhere to put work."})"},
      {"delete_workflow_state", R"({"id":"gone"})", Kind::Error,
       R"({"code":"not-found","message":"column not found"})"},
      {"delete_workflow_state", R"({"moveTo":"s-doing"})", Kind::ShellText,
       "invalid args `id` for command `delete_workflow_state`: command delete_workflow_state missing required key id"},
      {"move_workflow_state", R"({"id":"gone"})", Kind::Error, R"({"code":"not-found","message":"column not found"})"},
      {"move_workflow_state", R"({"id":"s-todo","after":7})", Kind::ShellText,
       "invalid args `after` for command `move_workflow_state`: invalid type: integer `7`, expected a string"},
      {"list_workflow_states", R"({"teamId":"no-team"})", Kind::Value, "[]"},
      {"list_workflow_states", R"({})", Kind::ShellText,
       "invalid args `teamId` for command `list_workflow_states`: command list_workflow_states missing required key "
       "teamId"},
  };
  expect_steps(steps);
  // After all the refusals both boards must be unchanged, which would reveal a command that wrote
  // something before it refused.
  EXPECT_EQ(names(), (std::vector<std::string>{"Backlog", "Todo", "Doing", "Done", "Canceled"}));
  EXPECT_EQ(names("t2"), (std::vector<std::string>{"Theirs"}));
}

}  // namespace
}  // namespace wenlo::commands
