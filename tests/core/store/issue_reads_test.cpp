/*
 * Checks what the task and column reads return for stored, archived, empty and unknown rows. Some
 * reads take the store itself, while the query and require functions run on a connection borrowed
 * through the store's lock, which a test holds until it ends. Rows are therefore put in before the
 * lock is taken. The recurring distinction is between a failed result, a successful result without
 * a value, and an empty list.
 */
#include <gtest/gtest.h>

#include "core/model/issue.hpp"
#include "core/records/issue_reads.hpp"
#include "core/store/board_fixture.hpp"
#include "core/records/issue_queries.hpp"

namespace wenlo {
namespace {

class IssueReadsTest : public test::BoardFixture {
 protected:
  // The error is only read when the result has failed, since the streamed message is evaluated on
  // failure alone. A failed read is reported and gives an empty list, so the caller's comparison
  // still runs.
  std::vector<std::string> ids(const Result<std::vector<Issue>>& issues) {
    EXPECT_TRUE(issues) << issues.error().display();
    std::vector<std::string> out;
    if (issues)
      for (const Issue& i : *issues) out.push_back(i.id);
    return out;
  }
  void archive(const std::string& id) {
    exec("UPDATE issues SET archived_at = '2024-02-01 00:00:00+00:00' WHERE id = '" + id + "'");
  }
};

TEST_F(IssueReadsTest, ListsAreOpenTasksInBoardOrderWithTheIdBreakingTies) {
  // Positions compare as text, so a0 comes first, the two tasks at a1 follow by id, and a2 is
  // last. "Zz" sorts before "a0": the archived task would head the list if it were not left out.
  insert_task("i-c", 1, kTodo, "a1");
  insert_task("i-b", 2, kDoing, "a1");  // same position: id order
  insert_task("i-a", 3, kTodo, "a2");
  insert_task("i-z", 4, kTodo, "a0");
  insert_task("i-old", 5, kTodo, "Zz");
  archive("i-old");
  // The archived task also goes under i-z and into the project, so each of the three lists has an
  // archived row to leave out.
  exec("UPDATE issues SET project_id = NULL, parent_id = 'i-z' WHERE id IN ('i-a', 'i-b', 'i-old')");
  exec(R"sql(INSERT INTO projects (id, workspace_id, name, status, position, created_at, updated_at)
             VALUES ('p1', 'w1', 'Launch', 'planned', 'a0', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
             UPDATE issues SET project_id = 'p1' WHERE id IN ('i-c', 'i-a', 'i-old');)sql");

  struct Case {
    const char* what;
    Result<std::vector<Issue>> got;
    std::vector<std::string> want;
  };
  // The loads run while this table is built, after all rows are in place. An unknown team or a
  // task without subtasks gives a successful empty list, not an error.
  const Case cases[] = {
      {"team", load_team_issues(store(), kTeam), {"i-z", "i-b", "i-c", "i-a"}},
      {"project", load_project_issues(store(), "p1"), {"i-c", "i-a"}},
      {"subtasks", load_subtasks(store(), "i-z"), {"i-b", "i-a"}},
      {"no subtasks", load_subtasks(store(), "i-c"), {}},
      {"unknown team", load_team_issues(store(), "nope"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.got), c.want) << c.what;
}

TEST_F(IssueReadsTest, OneTaskByIdArchivedOrNot) {
  insert_task("i1", 7, kDone, "a5");
  archive("i1");
  // Unlike the lists, a read by id also finds an archived task.
  auto issue = load_issue(store(), "i1").value();
  EXPECT_EQ(issue.number, 7);
  EXPECT_EQ(issue.state_id, kDone);
  EXPECT_TRUE(issue.archived_at.has_value());

  auto missing = load_issue(store(), "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
  EXPECT_STREQ(missing.error().entity(), "task");
  EXPECT_EQ(missing.error().id(), "nope");
}

TEST_F(IssueReadsTest, MissingRowsAreNotFoundWithTheirEntityWords) {
  auto lock = store().lock();
  auto& conn = lock->conn();
  struct Case {
    const char* what;
    Result<std::string> got;  // the error is what matters
    const char* entity;
  };
  // This and the next two lambdas turn results of different types into text, passing the error
  // through unchanged, so that one table can hold them all.
  auto kind_text = [&](std::string_view id) -> Result<std::string> {
    auto k = query_state_kind(conn, id);
    if (!k) return fail(k.error());
    return std::string(json::word_of(*k));
  };
  auto number_text = [&](std::string_view id) -> Result<std::string> {
    auto n = query_next_issue_number(conn, id);
    if (!n) return fail(n.error());
    return std::to_string(*n);
  };
  auto issue_text = [&](std::string_view id) -> Result<std::string> {
    auto i = query_issue_by_id(conn, id);
    if (!i) return fail(i.error());
    return i->id;
  };
  const Case cases[] = {
      {"team workspace", require_team_workspace(conn, "x"), "team"},
      {"task workspace", require_issue_workspace(conn, "x"), "task"},
      {"task", issue_text("x"), "task"},
      {"column kind", kind_text("x"), "status"},
      {"task number", number_text("x"), "team"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.got) << c.what;
    EXPECT_EQ(c.got.error().kind(), ErrorKind::NotFound) << c.what;
    EXPECT_STREQ(c.got.error().entity(), c.entity) << c.what;
    EXPECT_EQ(c.got.error().id(), "x") << c.what;
  }
  // The same functions succeed for ids that exist, which shows that the refusals above came from
  // the id "x".
  EXPECT_EQ(require_team_workspace(conn, kTeam).value(), kWorkspace);
  EXPECT_EQ(kind_text(kDoing).value(), "started");
  EXPECT_EQ(number_text(kTeam).value(), "1");
  // A missing task is a failure here, whereas a stored task with an empty column gives success
  // without a value.
  EXPECT_FALSE(query_completed_at(conn, "x"));
  EXPECT_FALSE(query_description_state(conn, "x"));
}

TEST_F(IssueReadsTest, ColumnCountsIncludeArchivedTasksButLastPositionsDoNot) {
  insert_task("i1", 1, kTodo, "a1");
  insert_task("i2", 2, kTodo, "a3");
  insert_task("i3", 3, kTodo, "a5");
  archive("i3");
  auto lock = store().lock();
  auto& conn = lock->conn();
  // The archived i3 counts towards the three, but its position a5 is ignored, leaving a3 as the
  // last. The optional third argument leaves one task out: without i2 the last is a1, without i1
  // it stays a3.
  EXPECT_EQ(count_issues_in_state(conn, kTodo).value(), 3);
  EXPECT_EQ(count_issues_in_state(conn, kDone).value(), 0);
  EXPECT_EQ(query_last_position_in_state(conn, kTodo).value(), "a3");
  EXPECT_EQ(query_last_position_in_state(conn, kTodo, "i2").value(), "a1");
  EXPECT_EQ(query_last_position_in_state(conn, kTodo, "i1").value(), "a3");
  EXPECT_EQ(query_last_position_in_state(conn, kDone).value(), std::nullopt);
}

TEST_F(IssueReadsTest, ColumnPlacesOfATeam) {
  // The text "a0V" sorts after "a0" and before "a1", so the column added last stands between the
  // existing ones.
  exec(R"sql(INSERT INTO workflow_states (id, team_id, name, kind, color, position)
             VALUES ('s-todo2', 't1', 'Next', 'unstarted', '#888', 'a0V');)sql");
  auto lock = store().lock();
  auto& conn = lock->conn();
  // The first unstarted column in board order, not in insertion order.
  EXPECT_EQ(query_first_unstarted_state(conn, kTeam).value(), "s-todo2");
  EXPECT_EQ(query_first_unstarted_state(conn, "nope").value(), std::nullopt);
  // A column has a position only within its own team; asking with another team's id gives no
  // value.
  EXPECT_EQ(query_state_position_in_team(conn, kDoing, kTeam).value(), "a2");
  EXPECT_EQ(query_state_position_in_team(conn, kDoing, "t-other").value(), std::nullopt);
  // The next position is strictly after the given one: a0 leads to a0V, and a4, being the last,
  // leads to nothing.
  EXPECT_EQ(query_next_state_position(conn, kTeam, "a0").value(), "a0V");
  EXPECT_EQ(query_next_state_position(conn, kTeam, "a4").value(), std::nullopt);
  EXPECT_EQ(query_last_state_position(conn, kTeam).value(), "a4");
  // An unknown team is no error for this query, while require_team_workspace reports it as
  // NotFound.
  EXPECT_EQ(query_team_workspace(conn, "nope").value(), std::nullopt);
}

TEST_F(IssueReadsTest, StoredDocumentAndCompletionTime) {
  insert_task("i1", 1);
  exec("UPDATE issues SET description_state = x'0102ff', completed_at = '2024-03-01 10:00:00+00:00' WHERE id = 'i1'");
  insert_task("i2", 2);
  auto lock = store().lock();
  auto& conn = lock->conn();
  // The blob 01 02 ff must come back byte for byte as 1, 2, 255, and a task without a document as
  // no value.
  EXPECT_EQ(query_description_state(conn, "i1").value(), std::optional<sqlite::Bytes>(sqlite::Bytes{1, 2, 255}));
  EXPECT_EQ(query_description_state(conn, "i2").value(), std::nullopt);
  // Stored times have a space and a numeric offset; the parsed time prints with T and Z.
  EXPECT_EQ(query_completed_at(conn, "i1").value()->to_text(), "2024-03-01T10:00:00Z");
  EXPECT_EQ(query_completed_at(conn, "i2").value(), std::nullopt);
  // Three outcomes are kept apart: a text, a null column as success without a value, and no row at
  // all as a failure.
  EXPECT_EQ(query_text_with_sql(conn, "SELECT title FROM issues WHERE id = ?1", "i2").value(), "Task i2");
  EXPECT_EQ(query_text_with_sql(conn, "SELECT parent_id FROM issues WHERE id = ?1", "i2").value(), std::nullopt);
  EXPECT_FALSE(query_text_with_sql(conn, "SELECT title FROM issues WHERE id = ?1", "nope"));
}

}  // namespace
}  // namespace wenlo
