// Filing, changing, moving and reading tasks through the operations layer.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/records/comments.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "ops/ops_fixture.hpp"
#include "ops/task_ops.hpp"

namespace wenlo {
namespace {

// Takes tasks through filing, editing, moving and reading on a real store, checking the returned
// task, the rows left behind and the wording of refusals. args() holds the least that a task
// needs, and tests add to it. The create and move helpers use a new context per call, so a user
// resolved in one does not carry over through the context. local_users() tells whether an
// operation made the user shown as "You" along the way, which refused calls, id lookups and links
// must not do.
class TaskOps : public test::BoardOps {
 protected:
  CreateIssueArgs args(const std::string& title) {
    CreateIssueArgs a;
    a.workspace_id = kWorkspace;
    a.team_id = kTeam;
    a.title = title;
    return a;
  }
  Issue create(const CreateIssueArgs& a) {
    OpsContext ctx = context();
    auto made = create_issue_with_tags(ctx, a);
    // A refusal is recorded and an empty Issue returned, so the test runs on with blank ids.
    EXPECT_TRUE(made) << made.error().display();
    return made ? made->issue : Issue{};
  }
  Issue create(const std::string& title) { return create(args(title)); }
  Issue load(const std::string& id) { return load_issue(store(), id).value(); }
  // `after` is the task that ends up just ahead of the moved one and `before` the one just behind
  // it, so after A and before B gives A, X, B. Inside this class a bare move means this method, so
  // std::move has to stay qualified.
  Result<Issue> move(const std::string& id, const std::string& column, std::optional<std::string> after,
                     std::optional<std::string> before) {
    OpsContext ctx = context();
    return place_issue(ctx, MoveIssueArgs{id, column, std::move(after), std::move(before)});
  }
  // The titles of a column's open tasks in board order.
  std::vector<std::string> column_titles(const std::string& column) {
    // Equal positions are ordered by id, so the result is always the same.
    return texts("SELECT title FROM issues WHERE state_id = '" + column +
                 "' AND archived_at IS NULL ORDER BY position, id");
  }
  std::int64_t local_users() { return query_integer("SELECT count(*) FROM users WHERE display_name = 'You'"); }
};

TEST_F(TaskOps, ATaskFiledWithOnlyItsTitleBelongsToTheActingUser) {
  OpsContext ctx = context();
  // The call leaves the user it resolved in `ctx`, and the checks below take the expected creator
  // and owner from there.
  auto made = create_issue_with_tags(ctx, args("Write the docs"));
  ASSERT_TRUE(made) << made.error().display();
  const Issue& i = made->issue;
  EXPECT_EQ(i.creator_id, *ctx.resolved_user_id);
  EXPECT_EQ(i.assignee_id, ctx.resolved_user_id);
  EXPECT_EQ(i.description, "");
  EXPECT_EQ(i.priority, Priority::None);
  EXPECT_EQ(i.state_id, kTodo);
  EXPECT_TRUE(made->tags.empty());
  // Filing without a named user made the local user, and made it once.
  EXPECT_EQ(local_users(), 1);

  // Values that are given win over the defaults: each of the three differs from what the first
  // task received.
  CreateIssueArgs owned = args("Review the docs");
  owned.assignee_id = kBen;
  owned.priority = "urgent";
  owned.state_id = kDoing;
  Issue other = create(owned);
  EXPECT_EQ(other.assignee_id, kBen);
  EXPECT_EQ(other.priority, Priority::Urgent);
  EXPECT_EQ(other.state_id, kDoing);
}

TEST_F(TaskOps, TheTagsAreThoseTheNewTaskCarriesInTheWorkspaceOrder) {
  // A label that exists in the workspace but is not expected on the task, so an answer listing the
  // workspace's labels would be too long.
  ASSERT_TRUE(create_label(store(), kWorkspace, "Zeta", "#000"));
  set_setting(setting::kAutoTag, "on");
  OpsContext ctx = context();
  auto made = create_issue_with_tags(ctx, args("The app crashes when saving a file"));
  ASSERT_TRUE(made) << made.error().display();
  // The stored links are the measure: the answer's tag is compared with them, not with a label's
  // name.
  auto carried = load_issue_label_ids(store(), made->issue.id).value();
  ASSERT_EQ(carried.size(), 1u);
  ASSERT_EQ(made->tags.size(), 1u);
  EXPECT_EQ(made->tags[0].id, carried[0]);
}

// An unknown priority word is refused before anything is read or written:
// not even the local user is made.
TEST_F(TaskOps, APriorityWordInTheWrongCaseChangesNothing) {
  Issue existing = [&] {
    OpsContext ctx = context();
    // Naming the user keeps this setup from making the local one; otherwise the count of zero
    // below would not hold.
    ctx.explicit_user_id = kAna;
    CreateIssueArgs a = args("Existing");
    return create_issue_with_tags(ctx, a).value().issue;
  }();
  ASSERT_EQ(local_users(), 0);

  CreateIssueArgs a = args("New");
  // The word is accepted as "high", so the capital alone makes it invalid.
  a.priority = "High";
  OpsContext ctx = context();
  auto made = create_issue_with_tags(ctx, a);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().display(), "High is not a valid Priority");

  UpdateIssueArgs u;
  u.id = existing.id;
  // A valid change beside the invalid one: the title must not be written when the priority is
  // refused.
  u.title = "Renamed";
  u.priority = "URGENT";
  auto changed = apply_issue_changes(ctx, u);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().display(), "URGENT is not a valid Priority");

  // Neither call named a user, so a zero here shows that both stopped before resolving one.
  EXPECT_EQ(local_users(), 0);
  EXPECT_EQ(count("issues"), 1);
  EXPECT_EQ(load(existing.id).title, "Existing");
}

// A task goes only into a team of the workspace it names, and only into a
// column of that team.
TEST_F(TaskOps, ATaskIsFiledOnlyIntoItsOwnTeamAndWorkspace) {
  add_second_team();
  exec("INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w2', 'Other', 'other', "
       "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  // Each case breaks one pairing. The first two name a team that lies in another workspace, the
  // second with a column that does belong to that team; the third names a team that does not
  // exist. The last two name a column of the other team, once in each direction.
  struct Case {
    const char* workspace;
    const char* team;
    std::optional<std::string> column;
    const char* error;
  } cases[] = {
      {"w2", kTeam, std::nullopt, "team not found"},
      {"w2", kTeam, kTodo, "team not found"},
      {kWorkspace, "t-none", std::nullopt, "team not found"},
      {kWorkspace, kTeam, "s-other", "status not found"},
      {kWorkspace, "t2", kTodo, "status not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.workspace << " " << c.team << " " << c.column.value_or("-"));
    CreateIssueArgs a = args("Misfiled");
    a.workspace_id = c.workspace;
    a.team_id = c.team;
    a.state_id = c.column;
    OpsContext ctx = context();
    auto made = create_issue_with_tags(ctx, a);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().display(), c.error);
  }
  EXPECT_EQ(count("issues"), 0);
}

TEST_F(TaskOps, ChangesTouchOnlyWhatIsGivenAndTheOwnerCanBeRemoved) {
  CreateIssueArgs a = args("Draft");
  a.assignee_id = kBen;
  Issue i = create(a);
  OpsContext ctx = context();

  // The owner and description are left unset here, which must keep them as they are.
  UpdateIssueArgs keep;
  keep.id = i.id;
  keep.title = "Final";
  keep.priority = "high";
  auto kept = apply_issue_changes(ctx, keep);
  ASSERT_TRUE(kept) << kept.error().display();
  EXPECT_EQ(kept->title, "Final");
  EXPECT_EQ(kept->priority, Priority::High);
  EXPECT_EQ(kept->assignee_id, kBen);
  EXPECT_EQ(kept->description, "");

  UpdateIssueArgs clear;
  clear.id = i.id;
  // Clearing is different from not mentioning: the update above left the field out and Ben stayed,
  // this one removes him.
  clear.assignee_id = json::Patch<std::string>::cleared();
  // Passed as a flag, kept as a time in archived_at.
  clear.archived = true;
  auto cleared = apply_issue_changes(ctx, clear);
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->assignee_id, std::nullopt);
  EXPECT_TRUE(cleared->archived_at.has_value());
  EXPECT_EQ(cleared->title, "Final");
}

TEST_F(TaskOps, AMovedTaskStandsBetweenTheTaskBeforeAndTheTaskAfterIt) {
  Issue a = create("A");
  Issue b = create("B");
  Issue c = create("C");
  Issue x = create("X");
  // New tasks line up at the end of their column, which is the starting order for the moves below.
  ASSERT_EQ(column_titles(kTodo), (std::vector<std::string>{"A", "B", "C", "X"}));

  ASSERT_TRUE(move(x.id, kTodo, a.id, b.id));
  EXPECT_EQ(column_titles(kTodo), (std::vector<std::string>{"A", "X", "B", "C"}));
  // With only the task behind it given, X goes to the front; with only the task ahead of it, as in
  // the next move, it goes to the end.
  ASSERT_TRUE(move(x.id, kTodo, std::nullopt, a.id));
  EXPECT_EQ(column_titles(kTodo), (std::vector<std::string>{"X", "A", "B", "C"}));
  ASSERT_TRUE(move(x.id, kTodo, c.id, std::nullopt));
  EXPECT_EQ(column_titles(kTodo), (std::vector<std::string>{"A", "B", "C", "X"}));

  // No neighbours are named, and the task leaves its old column without disturbing the order of
  // the others.
  auto moved = move(b.id, kDoing, std::nullopt, std::nullopt);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->state_id, kDoing);
  EXPECT_EQ(column_titles(kTodo), (std::vector<std::string>{"A", "C", "X"}));
}

TEST_F(TaskOps, AMoveWhoseNeighboursAreReversedFailsAndLeavesTheTask) {
  Issue a = create("A");
  Issue b = create("B");
  Issue x = create("X");
  Issue before = load(x.id);
  // Asks for a place behind B and ahead of A, though A stands before B, so no position lies
  // between them.
  auto moved = move(x.id, kTodo, b.id, a.id);
  ASSERT_FALSE(moved);
  // The message gives the key of the task ahead first; it has to be smaller than the second one.
  EXPECT_EQ(moved.error().display(), "order key " + load(b.id).position + " >= " + load(a.id).position);
  Issue after = load(x.id);
  EXPECT_EQ(after.state_id, before.state_id);
  EXPECT_EQ(after.position, before.position);
}

TEST_F(TaskOps, AMoveWithoutNeighboursGoesToTheEndEvenFromTheEnd) {
  create("A");
  Issue last = create("B");
  // B is already last. The second pass starts from the position that the first one wrote.
  for (int i = 0; i < 2; ++i) {
    auto moved = move(last.id, kTodo, std::nullopt, std::nullopt);
    ASSERT_TRUE(moved) << moved.error().display();
    EXPECT_EQ(column_titles(kTodo), (std::vector<std::string>{"A", "B"}));
  }
}

TEST_F(TaskOps, TheDetailGathersEverythingThePanelShows) {
  // Gives the second team's column the completed kind, which the sub-task filed there needs.
  add_second_team("completed");
  Issue parent = create("Parent");
  Issue lone = create("Lone");
  auto sub = [&](const std::string& title, const std::string& column, const std::string& team = kTeam) {
    CreateIssueArgs a = args(title);
    a.parent_id = parent.id;
    a.team_id = team;
    a.state_id = column;
    return create(a);
  };
  sub("open", kTodo);
  sub("doing", kDoing);
  sub("dropped", kCanceled);
  sub("elsewhere and done", "s-other", "t2");
  Issue archived = sub("archived", kDone);
  OpsContext ctx = context();
  UpdateIssueArgs archive;
  archive.id = archived.id;
  archive.archived = true;
  ASSERT_TRUE(apply_issue_changes(ctx, archive));

  // "Bug" is made before "API", yet the detail lists "API" first, so labels do not come in the
  // order they were made.
  auto bug = create_label(store(), kWorkspace, "Bug", "#f00").value();
  auto api = create_label(store(), kWorkspace, "API", "#00f").value();
  ASSERT_TRUE(set_issue_labels(store(), parent.id, {bug.id}));
  ASSERT_TRUE(add_comment(store(), parent.id, kAna, "Looks good", std::nullopt));
  // The link runs from `lone` to `parent`, so the parent sees it as inbound and `lone` does not.
  ASSERT_TRUE(relate_issues(store(), lone.id, parent.id, RelationKind::Blocks));

  auto d = load_issue_detail(ctx, parent.id);
  ASSERT_TRUE(d) << d.error().display();
  EXPECT_EQ(d->issue.id, parent.id);
  // Five sub-tasks were filed and the archived one is left out. The remaining four are the total;
  // of them only "dropped" counts as done, since the finished one sits in the other team's column.
  EXPECT_EQ(d->sub_issues.size(), 4u);
  EXPECT_EQ(d->progress.total, 4u);
  EXPECT_EQ(d->progress.done, 1u) << "only the canceled one of its own team";
  ASSERT_EQ(d->all_labels.size(), 2u);
  EXPECT_EQ(d->all_labels[0].id, api.id);
  ASSERT_EQ(d->labels.size(), 1u);
  EXPECT_EQ(d->labels[0].id, bug.id);
  ASSERT_EQ(d->comments.size(), 1u);
  EXPECT_FALSE(d->activity.empty());
  ASSERT_EQ(d->relations.size(), 1u);
  EXPECT_EQ(d->relations[0].issue.id, lone.id);
  EXPECT_EQ(d->relations[0].kind, RelationKind::Blocks);
  EXPECT_TRUE(d->relations[0].inbound);
  EXPECT_TRUE(d->following) << "the creator follows what they filed";

  auto plain = load_issue_detail(ctx, lone.id);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->progress.total, 0u);
  EXPECT_EQ(plain->progress.done, 0u);
  EXPECT_TRUE(plain->labels.empty());
  EXPECT_FALSE(plain->relations[0].inbound);

  ctx.explicit_user_id = kCai;
  // Dropped together with the change of user, so the id resolved for the earlier calls does not
  // stay in the context.
  ctx.resolved_user_id.reset();
  // Cai neither filed the task nor wrote on it.
  EXPECT_FALSE(load_issue_detail(ctx, parent.id).value().following);
  auto missing = load_issue_detail(ctx, "i-none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "task not found");
}

TEST_F(TaskOps, ExistingIdsKeepTheirOrderAndArchivedTasksCount) {
  insert_task("i-live", 1);
  insert_task("i-archived", 2);
  insert_task("i-deleted", 3);
  exec("UPDATE issues SET archived_at = '2024-01-02 00:00:00+00:00' WHERE id = 'i-archived'");
  ASSERT_TRUE(delete_issue(store(), "i-deleted"));
  OpsContext ctx = context();
  // "i-archived" is asked for twice and comes back twice: ids without a task are dropped, but
  // repeats are not merged.
  EXPECT_EQ(filter_existing_issue_ids(ctx, {"i-deleted", "i-archived", "i-live", "i-archived", "nope"}).value(),
            (std::vector<std::string>{"i-archived", "i-live", "i-archived"}));
  EXPECT_EQ(local_users(), 0);
}

TEST_F(TaskOps, ATaskThatCannotBeReadIsNotCountedAsGone) {
  insert_task("i-live", 1);
  insert_task("i-unreadable", 2);
  // The row is still there, but 42 is not a time that can be read back.
  exec("UPDATE issues SET created_at = 42 WHERE id = 'i-unreadable'");
  OpsContext ctx = context();
  auto ids = filter_existing_issue_ids(ctx, {"i-live", "i-unreadable", "nope"});
  // One unreadable task fails the whole call, even though "i-live" could be read. An unknown id
  // such as "nope" would only be dropped.
  ASSERT_FALSE(ids) << "a note would drop the line of a task that is still there";
  EXPECT_NE(ids.error().kind(), ErrorKind::NotFound);
}

TEST_F(TaskOps, LinksAndLabelsNeedNoActingUser) {
  insert_task("i-a", 1);
  insert_task("i-b", 2);
  auto tag = create_label(store(), kWorkspace, "Bug", "#f00").value();
  OpsContext ctx = context();
  // The same tag given twice is stored once.
  ASSERT_TRUE(set_issue_labels(ctx.store, "i-a", {tag.id, tag.id}));
  EXPECT_EQ(load_issue_label_ids(store(), "i-a").value(), std::vector<std::string>{tag.id});

  // The cases run in order on one store. The first four must leave nothing behind, and the last
  // two ask for the same link, which succeeds both times.
  struct Case {
    const char* from;
    const char* to;
    const char* kind;
    const char* error;  // nullptr: linked
  } cases[] = {
      {"i-a", "i-b", "blocking", "blocking is not a valid RelationKind"},
      {"i-a", "i-b", "Blocks", "Blocks is not a valid RelationKind"},
      {"i-a", "i-a", "relates", "A task cannot be related to itself."},
      {"i-a", "i-none", "relates", "task not found"},
      {"i-a", "i-b", "blocks", nullptr},
      {"i-a", "i-b", "blocks", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto s = add_issue_link(ctx, c.from, c.to, c.kind);
    if (c.error) {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().display(), c.error);
    } else {
      EXPECT_TRUE(s) << s.error().display();
    }
  }
  // Four refusals and two equal requests leave a single row.
  EXPECT_EQ(count("issue_relations"), 1);

  // The misspelt kind is refused before any link is removed, so the next call still finds it.
  auto bad = remove_issue_link(ctx, "i-a", "i-b", "block");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "block is not a valid RelationKind");
  ASSERT_TRUE(remove_issue_link(ctx, "i-a", "i-b", "blocks"));
  // Removing a link that is already gone is an error, while adding one twice is not.
  auto gone = remove_issue_link(ctx, "i-a", "i-b", "blocks");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().display(), "link not found");
  EXPECT_EQ(local_users(), 0);
}

}  // namespace
}  // namespace wenlo
