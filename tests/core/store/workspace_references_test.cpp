// A task names tags, parents, linked tasks and replied-to comments only of
// its own workspace (and its own comments): another's are refused before
// anything is written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/model/issue.hpp"
#include "core/records/comments.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/store/board_fixture.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/labels_links.hpp"

namespace wenlo {
namespace {

// Checks that a write naming a row of another workspace, or a comment of another task, fails with
// the right kind and text and leaves the tables as they were. SetUp puts two tasks into the
// fixture's workspace and builds a second workspace beside it with a task, a tag and a comment.
// The test runs a table of refused calls on one store, then counts rows, and last makes three
// calls with local ids that must succeed. The counts have to come before those three, since
// accepted calls add rows themselves.
class WorkspaceReferencesTest : public test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    insert_task("i1", 1);
    insert_task("i2", 2);
    // Another workspace with its own team, task, tag and comment.
    exec(R"sql(
      INSERT INTO workspaces (id, name, slug, created_at, updated_at)
        VALUES ('w2', 'Home', 'home', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at)
        VALUES ('t-ops', 'w2', 'Operations', 'OPS', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO workflow_states (id, team_id, name, kind, color, position)
        VALUES ('s-ops', 't-ops', 'Todo', 'unstarted', '#888', 'a0');
      INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position,
        created_at, updated_at) VALUES ('o1', 'w2', 't-ops', 1, 'Theirs', 's-ops', 'none', 'u-ana', 'a0',
        '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO labels (id, workspace_id, name, color) VALUES ('l-home', 'w2', 'Home', '#888');
      INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at)
        VALUES ('c-o1', 'o1', 'u-ana', 'theirs', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at)
        VALUES ('c-i2', 'i2', 'u-ana', 'next door', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    )sql");
  }
  // Drops the value of a result and keeps only success or the error, so that calls with different
  // return types fit the one signature of the case table.
  Status outcome(const auto& r) {
    if (r) return {};
    return fail(r.error());
  }
  // The title is what the row count in the test looks for, so it must stay the same in both
  // places.
  NewIssue subtask_of(const char* parent) {
    NewIssue n;
    n.workspace_id = kWorkspace;
    n.team_id = kTeam;
    n.title = "Sub";
    n.creator_id = kAna;
    n.parent_id = parent;
    return n;
  }
  // Sets the parent and nothing else, which leaves the parent as the only reason for update_issue
  // to refuse.
  IssuePatch parent_patch(const char* parent) {
    IssuePatch p;
    p.parent_id = json::Patch<std::string>::set(parent);
    return p;
  }
};

TEST_F(WorkspaceReferencesTest, AnotherWorkspacesRowsAreRefusedBeforeAnythingIsWritten) {
  // Taken after SetUp, so entries the setup may have journaled are part of the baseline and only
  // the refused calls are measured.
  const std::int64_t entries = query_integer("SELECT count(*) FROM sync_ops");
  struct Case {
    const char* what;
    std::function<Status()> call;
    ErrorKind kind;
    const char* text;
  } cases[] = {
      {"a tag", [&] { return set_issue_labels(store(), "i1", {"l-home"}); }, ErrorKind::Invalid,
       "That tag is in a different workspace."},
      {"an unknown tag", [&] { return set_issue_labels(store(), "i1", {"l-none"}); }, ErrorKind::NotFound,
       "tag not found"},
      {"a parent", [&] { return outcome(create_issue(store(), subtask_of("o1"))); }, ErrorKind::Invalid,
       "That task is in a different workspace."},
      {"an unknown parent", [&] { return outcome(create_issue(store(), subtask_of("none"))); }, ErrorKind::NotFound,
       "task not found"},
      {"a parent given later", [&] { return outcome(update_issue(store(), "i1", kAna, parent_patch("o1"))); },
       ErrorKind::Invalid, "That task is in a different workspace."},
      {"a link", [&] { return outcome(relate_issues(store(), "i1", "o1", RelationKind::Blocks)); }, ErrorKind::Invalid,
       "That task is in a different workspace."},
      {"a link from there", [&] { return outcome(relate_issues(store(), "o1", "i1", RelationKind::Relates)); },
       ErrorKind::Invalid, "That task is in a different workspace."},
      {"a reply to a comment there", [&] { return outcome(add_comment(store(), "i1", kAna, "hi", "c-o1")); },
       ErrorKind::Invalid, "That comment is on a different task."},
      {"a reply to another task's comment", [&] { return outcome(add_comment(store(), "i1", kAna, "hi", "c-i2")); },
       ErrorKind::Invalid, "That comment is on a different task."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Status s = c.call();
    // Must stop the test here: the next lines read the error, which a successful status does not
    // have.
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), c.kind);
    EXPECT_EQ(s.error().display(), c.text);
  }
  EXPECT_EQ(query_integer("SELECT count(*) FROM issue_labels"), 0);
  // Looks for both traces: a parent set on an existing task, and a subtask that was created but
  // lost its parent.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE parent_id IS NOT NULL OR title = 'Sub'"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issue_relations"), 0);
  // The two comments are the ones SetUp inserted, c-o1 and c-i2.
  EXPECT_EQ(query_integer("SELECT count(*) FROM comments"), 2);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), entries);
  // The same within the workspace is taken.
  EXPECT_TRUE(create_issue(store(), subtask_of("i2")));
  EXPECT_TRUE(relate_issues(store(), "i1", "i2", RelationKind::Blocks));
  // The reply goes on i2 because c-i2 belongs to i2; the same comment was refused above as the
  // parent of a reply on i1.
  EXPECT_TRUE(add_comment(store(), "i2", kAna, "hi", "c-i2"));
}

}  // namespace
}  // namespace wenlo
