// The task commands through the dispatcher, on the small board of the store
// tests with a second team ("t2", column "s-other") and a second workspace.
#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

using Kind = Answer::Kind;

class TaskCommandsTest : public test::BoardHostFixture {
 protected:
  // w2 with its team t3 and column s-w2 is there so that the refusals can name a team and a column
  // that are real but lie outside w1.
  void SetUp() override {
    BoardHostFixture::SetUp();
    add_second_team();
    exec(R"sql(
      INSERT INTO workspaces (id, name, slug, created_at, updated_at)
        VALUES ('w2', 'Other', 'other', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at)
        VALUES ('t3', 'w2', 'Elsewhere', 'ELS', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO workflow_states (id, team_id, name, kind, color, position)
        VALUES ('s-w2', 't3', 'Todo', 'unstarted', '#888', 'a0');
    )sql");
    start(all_commands());
  }
  // Files a task into "t1" through the command; answers its id.
  std::string file(const std::string& title, const std::string& more = "") {
    // title goes into the JSON as it is, so it can't hold a quote. more starts with a comma and
    // lands inside args, as in ,"stateId":"s-doing".
    json::Value made =
        value_of("create_issue", R"({"args":{"workspaceId":"w1","teamId":"t1","title":")" + title + "\"" + more + "}}");
    return made["issue"]["id"].get<std::string>();
  }
  // The titles of a column's open tasks as list_issues orders them.
  std::vector<std::string> titles_in(const std::string& column) {
    std::vector<std::string> out;
    // list_issues answers for the whole team, so the column is picked out here. The order is kept,
    // as that is what the move tests compare.
    for (const json::Value& issue : value_of("list_issues", R"({"teamId":"t1"})"))
      if (issue["stateId"] == column) out.push_back(issue["title"].get<std::string>());
    return out;
  }
  std::string move(const std::string& id, const std::string& neighbours) {
    return call("move_issue", R"({"args":{"id":")" + id + R"(","stateId":"s-todo")" + neighbours + "}}").text;
  }
  // Filing makes the local user on demand under the name You, so this count shows whether a
  // command has made one.
  std::int64_t local_users() { return query_integer("SELECT count(*) FROM users WHERE display_name = 'You'"); }
};

TEST_F(TaskCommandsTest, FilingPlacesTheTaskFirstInTheTeamsFirstOpenColumnAsTheLocalUsers) {
  json::Value made = value_of("create_issue", R"({"args":{"workspaceId":"w1","teamId":"t1","title":"Write it"}})");
  const json::Value& issue = made["issue"];
  EXPECT_EQ(issue["description"], "");
  EXPECT_EQ(issue["stateId"], "s-todo");
  EXPECT_EQ(issue["priority"], "none");
  // Without an assignee the task goes to its creator, the local user.
  EXPECT_EQ(issue["assigneeId"], issue["creatorId"]);
  EXPECT_EQ(made["tags"], json::Value::array());
  EXPECT_EQ(local_users(), 1);

  // Here the defaults are overridden, and a null parentId reads without complaint. The local user
  // is found, not made again, so the count below stays 1.
  json::Value owned = value_of("create_issue", R"({"args":{"workspaceId":"w1","teamId":"t1","title":"Theirs",)"
                                               R"("description":"why","priority":"high","assigneeId":"u-ben",)"
                                               R"("stateId":"s-doing","parentId":null}})");
  EXPECT_EQ(owned["issue"]["assigneeId"], "u-ben");
  EXPECT_EQ(owned["issue"]["priority"], "high");
  EXPECT_EQ(owned["issue"]["stateId"], "s-doing");
  EXPECT_EQ(local_users(), 1);
}

TEST_F(TaskCommandsTest, AMovedTaskStandsBetweenItsNeighboursAndReversedNeighboursMoveNothing) {
  // Filed one after the other, they stand as A, B, C: a new task goes below those already in the
  // column.
  std::string a = file("A"), b = file("B"), c = file("C");
  std::string between = move(c, R"(,"after":")" + a + R"(","before":")" + b + "\"");
  EXPECT_TRUE(between.starts_with(R"({"id":")")) << between;
  EXPECT_EQ(titles_in("s-todo"), (std::vector<std::string>{"A", "C", "B"}));

  // B stands below A by now, so "after B and before A" leaves no room for an order key between
  // them. The move is refused and C keeps its place.
  std::string reversed = move(c, R"(,"after":")" + b + R"(","before":")" + a + "\"");
  EXPECT_TRUE(reversed.starts_with(R"({"code":"invalid","message":"order key )")) << reversed;
  EXPECT_EQ(titles_in("s-todo"), (std::vector<std::string>{"A", "C", "B"}));

  // Neither neighbour: to the end, also for the task already there.
  value_of("move_issue", R"({"args":{"id":")" + a + R"(","stateId":"s-todo","after":null}})");
  EXPECT_EQ(titles_in("s-todo"), (std::vector<std::string>{"C", "B", "A"}));
  // A is last already. Leaving both neighbours out means the same as the null above, and the order
  // holds.
  value_of("move_issue", R"({"args":{"id":")" + a + R"(","stateId":"s-todo"}})");
  EXPECT_EQ(titles_in("s-todo"), (std::vector<std::string>{"C", "B", "A"}));
  // Only the task above, the last one: just after it.
  value_of("move_issue", R"({"args":[")" + c + R"(","s-todo",")" + a + R"(",null]})");
  // The list form gives the fields by place: id, stateId, after, before. C was on top and now goes
  // below A.
  EXPECT_EQ(titles_in("s-todo"), (std::vector<std::string>{"B", "A", "C"}));

  // Moving into s-done also stamps the time of completion.
  json::Value done = value_of("move_issue", R"({"args":{"id":")" + b + R"(","stateId":"s-done"}})");
  EXPECT_FALSE(done["completedAt"].is_null());
}

TEST_F(TaskCommandsTest, ChangingOpeningTaggingLinkingAndDeleting) {
  std::string a = file("A"), b = file("B");
  // The ids are known only at run time, so the texts below say {A}, {B} and {T} and have them
  // filled in from here.
  std::map<std::string, std::string> ids{{"A", a}, {"B", b}};
  std::string tag = value_of("create_label", R"({"workspaceId":"w1","name":"bug","color":"#f00"})")["id"];
  ids["T"] = tag;

  json::Value changed =
      value_of("update_issue", test::filled(R"({"args":{"id":"{A}","title":"A2","assigneeId":null}})", ids));
  EXPECT_EQ(changed["title"], "A2");
  EXPECT_TRUE(changed["assigneeId"].is_null());

  // Linking twice answers null both times and leaves one relation, as the detail below shows.
  // existing_issue_ids keeps the order and the repeats it was asked with and drops what it doesn't
  // find: B, gone, A, B gives B, A, B.
  const test::Step steps[] = {
      {"set_issue_labels", R"({"issueId":"{A}","labelIds":["{T}"]})", Kind::Value, "null"},
      {"link_issues", R"({"from":"{A}","to":"{B}","kind":"blocks"})", Kind::Value, "null"},
      {"link_issues", R"({"from":"{A}","to":"{B}","kind":"blocks"})", Kind::Value, "null"},
      {"existing_issue_ids", R"({"ids":["{B}","gone","{A}","{B}"]})", Kind::Value, R"(["{B}","{A}","{B}"])"},
  };
  expect_steps(steps, ids);

  json::Value detail = value_of("issue_detail", test::filled(R"({"id":"{A}"})", ids));
  EXPECT_EQ(detail["issue"]["title"], "A2");
  EXPECT_EQ(detail["following"], true);
  ASSERT_EQ(detail["labels"].size(), 1u);
  EXPECT_EQ(detail["labels"][0]["id"], tag);
  ASSERT_EQ(detail["relations"].size(), 1u);
  // Seen from A, the relation shows the task at its other end.
  EXPECT_EQ(detail["relations"][0]["issue"]["id"], b);

  // The given labels replace the old ones, so an empty list takes them off. Unlinking, unlike
  // linking, can't be repeated: the second time answers not-found.
  const test::Step undo[] = {
      {"set_issue_labels", R"({"issueId":"{A}","labelIds":[]})", Kind::Value, "null"},
      {"unlink_issues", R"({"from":"{A}","to":"{B}","kind":"blocks"})", Kind::Value, "null"},
      {"unlink_issues", R"({"from":"{A}","to":"{B}","kind":"blocks"})", Kind::Error,
       R"({"code":"not-found","message":"link not found"})"},
  };
  expect_steps(undo, ids);
  EXPECT_FALSE(
      value_of("update_issue", test::filled(R"({"args":{"id":"{A}","archived":true}})", ids))["archivedAt"].is_null());
  // A is archived by now and B gets deleted. The archived task still exists and opens, yet
  // list_issues leaves it out. An unknown team gives an empty list, not an error.
  const test::Step gone[] = {
      {"delete_issue", R"({"id":"{B}"})", Kind::Value, "null"},
      {"delete_issue", R"({"id":"{B}"})", Kind::Error, R"({"code":"not-found","message":"task not found"})"},
      {"existing_issue_ids", R"({"ids":["{B}","{A}"]})", Kind::Value, R"(["{A}"])"},
      {"list_issues", R"({"teamId":"t1"})", Kind::Value, "[]"},
      {"list_issues", R"({"teamId":"no-team"})", Kind::Value, "[]"},
  };
  expect_steps(gone, ids);
  detail = value_of("issue_detail", test::filled(R"({"id":"{A}"})", ids));
  EXPECT_EQ(detail["labels"], json::Value::array());
  EXPECT_EQ(detail["relations"], json::Value::array());
}

// Dates are RFC 3339 texts; null clears one, a missing key leaves it; the
// array form of seven fields still reads.
TEST_F(TaskCommandsTest, UpdateReadsAndClearsTheDates) {
  std::map<std::string, std::string> ids{{"A", file("A")}};
  // The start date is given at +02:00 and comes back in UTC, 12:00 becoming 10:00Z.
  json::Value due = value_of("update_issue", test::filled(R"({"args":{"id":"{A}","dueDate":"2024-10-27T11:00:00Z",)"
                                                          R"("startDate":"2024-10-20T12:00:00+02:00"}})",
                                                          ids));
  EXPECT_EQ(due["dueDate"], "2024-10-27T11:00:00Z");
  EXPECT_EQ(due["startDate"], "2024-10-20T10:00:00Z");
  // The nulls of the list form leave the due date alone, while a null under the name dueDate, as
  // in the next update, clears it.
  json::Value titled = value_of("update_issue", test::filled(R"({"args":["{A}","A2",null,null,null,null,null]})", ids));
  EXPECT_EQ(titled["title"], "A2");
  EXPECT_EQ(titled["dueDate"], "2024-10-27T11:00:00Z");
  json::Value cleared = value_of("update_issue", test::filled(R"({"args":{"id":"{A}","dueDate":null}})", ids));
  EXPECT_TRUE(cleared["dueDate"].is_null());
  EXPECT_EQ(cleared["startDate"], "2024-10-20T10:00:00Z");
  // A date is parsed while the arguments are read, so a bad one gets the shell's sentence. A bad
  // priority word passes that stage and gets an error with a code.
  Answer wrong = call("update_issue", test::filled(R"({"args":{"id":"{A}","dueDate":"tomorrow"}})", ids));
  EXPECT_EQ(wrong.kind, Kind::ShellText) << wrong.text;
}

// Only links with both ends among the ids, each once however many of its
// tasks are asked about.
TEST_F(TaskCommandsTest, RelationsAmongTasksAreTheLinksBetweenThem) {
  std::map<std::string, std::string> ids{{"A", file("A")}, {"B", file("B")}, {"C", file("C")}};
  // The links form a ring, A to B to C to A. Asking for A and B finds one of them, as the other
  // two have C at one end. The repeated A and the unknown id add nothing.
  const test::Step links[] = {
      {"link_issues", R"({"from":"{A}","to":"{B}","kind":"blocks"})", Kind::Value, "null"},
      {"link_issues", R"({"from":"{B}","to":"{C}","kind":"relates"})", Kind::Value, "null"},
      {"link_issues", R"({"from":"{C}","to":"{A}","kind":"blocks"})", Kind::Value, "null"},
      {"issue_relations", R"({"ids":["{A}","{B}","{A}","gone"]})", Kind::Value,
       R"([{"from":"{A}","to":"{B}","kind":"blocks"}])"},
      {"issue_relations", R"({"ids":[]})", Kind::Value, "[]"},
      {"issue_relations", R"({"ids":"{A}"})", Kind::ShellText,
       "invalid args `ids` for command `issue_relations`: invalid type: string \"{A}\", expected a sequence"},
  };
  expect_steps(links, ids);
  // Each link touches two of the ids asked for, so gathering them id by id would give six; three
  // come back.
  json::Value all = value_of("issue_relations", test::filled(R"({"ids":["{C}","{B}","{A}"]})", ids));
  EXPECT_EQ(all.size(), 3u);
}

// Each refusal names what is wrong; nothing is filed or moved.
TEST_F(TaskCommandsTest, RefusalsAnswerTheirSentences) {
  // A and D stand in different columns, which the refusal about placing needs.
  std::map<std::string, std::string> ids{{"A", file("A")}, {"D", file("D", R"(,"stateId":"s-doing")")}};
  // Here fields has no leading comma, unlike more in file().
  auto create = [](const std::string& fields) { return R"({"args":{"workspaceId":"w1",)" + fields + "}}"; };
  // A team or column that exists elsewhere answers as if it didn't exist: t3 belongs to w2,
  // s-other to t2, s-w2 to t3. Arguments of the wrong shape give the shell's sentence; readable
  // values that can't be accepted give a code, invalid or not-found.
  const test::Step steps[] = {
      {"create_issue", create(R"("teamId":"t1")"), Kind::ShellText,
       "invalid args `args` for command `create_issue`: missing field `title`"},
      {"create_issue", "{}", Kind::ShellText,
       "invalid args `args` for command `create_issue`: command create_issue missing required key args"},
      {"create_issue", create(R"("teamId":"t1","title":"  ")"), Kind::Error,
       R"({"code":"invalid","message":"A task needs a title."})"},
      {"create_issue", create(R"("teamId":"t1","title":"x","priority":"High")"), Kind::Error,
       R"({"code":"invalid","message":"High is not a valid Priority"})"},
      {"create_issue", create(R"("teamId":"t3","title":"x")"), Kind::Error,
       R"({"code":"not-found","message":"team not found"})"},
      {"create_issue", create(R"("teamId":"no-team","title":"x")"), Kind::Error,
       R"({"code":"not-found","message":"team not found"})"},
      {"create_issue", create(R"("teamId":"t1","title":"x","stateId":"s-other")"), Kind::Error,
       R"({"code":"not-found","message":"status not found"})"},
      {"create_issue", create(R"("teamId":"t1","title":"x","stateId":"s-w2")"), Kind::Error,
       R"({"code":"not-found","message":"status not found"})"},
      {"update_issue", R"({"args":{"id":"gone","title":"x"}})", Kind::Error,
       R"({"code":"not-found","message":"task not found"})"},
      {"update_issue", R"({"args":{"id":"{A}","priority":"URGENT"}})", Kind::Error,
       R"({"code":"invalid","message":"URGENT is not a valid Priority"})"},
      {"move_issue", R"({"args":{"id":"{A}","stateId":"s-other"}})", Kind::Error,
       R"({"code":"not-found","message":"status not found"})"},
      {"move_issue", R"({"args":{"id":"{A}","stateId":"s-todo","after":"gone"}})", Kind::Error,
       R"({"code":"not-found","message":"task not found"})"},
      {"move_issue", R"({"args":{"id":"{A}","stateId":"s-todo","before":"{D}"}})", Kind::Error,
       R"({"code":"invalid","message":"A task can only be placed beside tasks of its new column."})"},
      {"move_issue", R"({"args":{"id":"{A}"}})", Kind::ShellText,
       "invalid args `args` for command `move_issue`: missing field `stateId`"},
      {"list_issues", R"({"teamId":7})", Kind::ShellText,
       "invalid args `teamId` for command `list_issues`: invalid type: integer `7`, expected a string"},
      {"existing_issue_ids", R"({"ids":"{A}"})", Kind::ShellText,
       "invalid args `ids` for command `existing_issue_ids`: invalid type: string \"{A}\", expected a sequence"},
      {"set_issue_labels", R"({"issueId":"{A}"})", Kind::ShellText,
       "invalid args `labelIds` for command `set_issue_labels`: command set_issue_labels missing required key "
       "labelIds"},
      {"link_issues", R"({"from":"{A}","to":"{D}","kind":"Blocks"})", Kind::Error,
       R"({"code":"invalid","message":"Blocks is not a valid RelationKind"})"},
      {"link_issues", R"({"from":"{A}","to":"{A}","kind":"relates"})", Kind::Error,
       R"({"code":"invalid","message":"A task cannot be related to itself."})"},
      {"link_issues", R"({"to":"{A}","kind":"relates"})", Kind::ShellText,
       "invalid args `from` for command `link_issues`: command link_issues missing required key from"},
      {"issue_detail", R"({"id":"gone"})", Kind::Error, R"({"code":"not-found","message":"task not found"})"},
  };
  expect_steps(steps, ids);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), 2);
  EXPECT_EQ(titles_in("s-todo"), (std::vector<std::string>{"A"}));
}

// The word is read before anyone is looked up: a refused task makes no "You".
TEST_F(TaskCommandsTest, APriorityWordInTheWrongCaseMakesNoLocalUser) {
  // Priority words match exactly: a capital, an empty word or a leading blank is enough to refuse.
  for (const char* word : {"High", "URGENT", "", " low"}) {
    Answer a =
        call("create_issue",
             std::string(R"({"args":{"workspaceId":"w1","teamId":"t1","title":"x","priority":")") + word + "\"}}");
    EXPECT_EQ(a.text, std::string(R"({"code":"invalid","message":")") + word + R"( is not a valid Priority"})");
  }
  EXPECT_EQ(local_users(), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), 0);
  // The counterpart: a word that reads does make the user, so the 0 above is owed to the refusals.
  file("x", R"(,"priority":"low")");
  EXPECT_EQ(local_users(), 1);
}

}  // namespace
}  // namespace wenlo::commands
