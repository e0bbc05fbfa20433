// Edits two devices make without seeing each other, delivered to each other
// and to a third device that pulls only once both are done, in either order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/records/columns.hpp"
#include "core/records/comments.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/teams.hpp"
#include "core/replica/replicas.hpp"

namespace wenlo {
namespace {

// Three replicas and a team "CORE" made on the first.
class Devices {
 public:
  test::Replicas replicas{3};
  std::string team;

  Devices() {
    EXPECT_TRUE(create_team(*replicas[0].store, test::kSharedWorkspace, "Core", "CORE"));
    team = load_teams(*replicas[0].store, test::kSharedWorkspace).value().front().id;
  }

  Store& store(std::size_t i) { return *replicas[i].store; }
  std::string one(std::size_t i, const std::string& sql) {
    auto rows = test::dump_rows(store(i), sql);
    return rows.empty() ? "<none>" : rows.front();
  }
  std::string column_id(const std::string& name) {
    return one(0, "SELECT id FROM workflow_states WHERE name = '" + name + "'");
  }
  std::string file(std::size_t i, const std::string& title, const std::string& column,
                   const std::string& parent = "", const std::string& in_team = "") {
    NewIssue n;
    n.workspace_id = test::kSharedWorkspace;
    n.team_id = in_team.empty() ? team : in_team;
    n.title = title;
    n.creator_id = replicas[i].user;
    n.state_id = one(i, "SELECT id FROM workflow_states WHERE name = '" + column + "' AND team_id = '" + n.team_id + "'");
    if (!parent.empty()) n.parent_id = parent;
    auto made = create_issue(store(i), n);
    EXPECT_TRUE(made) << made.error().display();
    return made ? made->id : std::string();
  }
  // The first two replicas exchange; the third, joining late, pulls the
  // changes of one of them before the other's.
  void deliver(bool first_ones_first) {
    replicas.exchange({0, 1});
    replicas.push(replicas[0]);
    replicas.push(replicas[1]);
    auto all = replicas.news(replicas[2]);
    std::vector<SyncOp> a, b;
    for (const SyncOp& op : all) (op.at.device == replicas[0].device ? a : b).push_back(op);
    replicas.apply(replicas[2], first_ones_first ? a : b);
    replicas.apply(replicas[2], first_ones_first ? b : a);
    replicas.settle();
  }
  // The column of a task by its title, on every replica.
  void expect_column(const std::string& title, const std::string& column) {
    for (std::size_t i = 0; i < replicas.size(); ++i)
      EXPECT_EQ(one(i, "SELECT s.name FROM issues i JOIN workflow_states s ON s.id = i.state_id WHERE i.title = '" +
                           title + "'"),
                column)
          << title << " on replica " << i;
  }
};

TEST(ConcurrentEdits, TasksOfAColumnDeletedElsewhereGoWhereItsDeleterSentItsTasks) {
  struct Case {
    const char* name;
    bool moved;  // moved into the column, rather than filed into it
    bool deleter_first;
  };
  const Case cases[] = {
      {"filed into it, the deleter's changes first", false, true},
      {"filed into it, the filer's changes first", false, false},
      {"moved into it, the deleter's changes first", true, true},
      {"moved into it, the mover's changes first", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Devices d;
    auto& replicas = d.replicas;
    auto store = [&](std::size_t i) -> Store& { return d.store(i); };
    auto file = [&](auto&&... a) { return d.file(a...); };
    auto column_id = [&](const std::string& name) { return d.column_id(name); };
    NewBoardColumn review;
    review.team_id = d.team;
    review.name = "Review";
    review.kind = StateKind::Started;
    review.color = "#abcdef";
    ASSERT_TRUE(create_column(store(0), review));
    const std::string x = file(0, "X", "To do");
    file(0, "Y", review.name);
    replicas.exchange({0, 1});

    std::string parent;
    if (c.moved) {
      ASSERT_TRUE(move_issue(store(1), x, replicas[1].user, column_id(review.name), std::nullopt, std::nullopt));
    } else {
      // A task, its sub-task and a comment on that, filed into the column.
      parent = file(1, "T", review.name);
      const std::string sub = file(1, "S", "To do", parent);
      ASSERT_TRUE(add_comment(store(1), sub, replicas[1].user, "On the sub-task", std::nullopt));
    }
    ASSERT_TRUE(delete_column(store(0), column_id(review.name), column_id("Done")));
    d.deliver(c.deleter_first);

    d.expect_column("Y", "Done");
    if (c.moved) {
      d.expect_column("X", "Done");
    } else {
      d.expect_column("T", "Done");
      for (std::size_t i = 0; i < replicas.size(); ++i)
        EXPECT_EQ(d.one(i, "SELECT c.body FROM comments c JOIN issues i ON i.id = c.issue_id WHERE i.parent_id = '" +
                             parent + "'"),
                  "On the sub-task")
            << "replica " << i;
    }
    test::expect_converged(replicas);
  }
}

// Each device still sees another column when it deletes one of the last two,
// so between them the board is left empty: every device must give the team
// the same column back and put every task in it.
TEST(ConcurrentEdits, TheLastTwoColumnsDeletedOnTwoDevicesLeaveOneColumnAlikeEverywhere) {
  for (bool first_ones_first : {true, false}) {
    SCOPED_TRACE(first_ones_first ? "the first deleter's changes first" : "the second deleter's changes first");
    Devices d;
    for (const char* name : {"Later", "In progress", "Done", "Dropped"})
      ASSERT_TRUE(delete_column(d.store(0), d.column_id(name), d.column_id("To do")));
    NewBoardColumn review;
    review.team_id = d.team;
    review.name = "Review";
    review.kind = StateKind::Started;
    review.color = "#abcdef";
    ASSERT_TRUE(create_column(d.store(0), review));
    d.file(0, "X", "To do");
    d.file(0, "Y", "Review");
    d.replicas.exchange({0, 1});
    const std::string todo = d.column_id("To do"), kept = d.column_id("Review");
    ASSERT_TRUE(delete_column(d.store(0), todo, kept));
    ASSERT_TRUE(delete_column(d.store(1), kept, todo));
    d.file(1, "Z", "To do");
    d.deliver(first_ones_first);

    for (std::size_t i = 0; i < d.replicas.size(); ++i)
      EXPECT_EQ(test::dump_rows(d.store(i), "SELECT name FROM workflow_states WHERE team_id = '" + d.team + "'"),
                std::vector<std::string>{"To do"})
          << "replica " << i;
    for (const char* title : {"X", "Y", "Z"}) d.expect_column(title, "To do");
    test::expect_converged(d.replicas);
  }
}

TEST(ConcurrentEdits, TagsOfOneNameAndTeamsOfOneKeyFromTwoDevicesBothLand) {
  for (bool first_ones_first : {true, false}) {
    SCOPED_TRACE(first_ones_first ? "the first device's changes first" : "the second device's changes first");
    Devices d;
    d.replicas.exchange({0, 1});
    // Each device makes a tag "Bug" and a team "OPS", and files work using them.
    for (std::size_t i : {0, 1}) {
      Store& store = d.store(i);
      auto tag = create_label(store, test::kSharedWorkspace, "Bug", "#ef4444");
      ASSERT_TRUE(tag) << tag.error().display();
      const std::string tagged = d.file(i, "Tagged " + std::to_string(i), "To do");
      ASSERT_TRUE(set_issue_labels(store, tagged, {tag->id}));
      auto ops = create_team(store, test::kSharedWorkspace, "Ops " + std::to_string(i), "OPS");
      ASSERT_TRUE(ops) << ops.error().display();
      d.file(i, "In ops " + std::to_string(i), "To do", "", ops->id);
    }
    d.deliver(first_ones_first);

    for (std::size_t i = 0; i < d.replicas.size(); ++i) {
      SCOPED_TRACE("replica " + std::to_string(i));
      auto tags = test::dump_rows(d.store(i), "SELECT name FROM labels ORDER BY name");
      ASSERT_EQ(tags.size(), 2U);
      EXPECT_EQ(tags[0], "Bug");
      EXPECT_TRUE(tags[1].starts_with("Bug ")) << tags[1];
      auto keys = test::dump_rows(d.store(i), "SELECT key FROM teams ORDER BY key");
      ASSERT_EQ(keys.size(), 3U);
      EXPECT_EQ(std::ranges::count(keys, "OPS"), 1);
      EXPECT_EQ(d.one(i, "SELECT CAST(COUNT(*) AS TEXT) FROM issues"), "4");
      EXPECT_EQ(d.one(i, "SELECT CAST(COUNT(*) AS TEXT) FROM issue_labels"), "2");
    }
    test::expect_converged(d.replicas);
  }
}

TEST(ConcurrentEdits, WorkNamingWhatATeamsDeleteTookLandsWithoutItOrGoesWithIt) {
  for (bool first_ones_first : {true, false}) {
    SCOPED_TRACE(first_ones_first ? "the deleter's changes first" : "the other device's changes first");
    Devices d;
    auto ops = create_team(d.store(0), test::kSharedWorkspace, "Ops", "OPS");
    ASSERT_TRUE(ops) << ops.error().display();
    const std::string parent = d.file(0, "P", "To do", "", ops->id);
    d.replicas.exchange({0, 1});
    // The second device files a sub-task of P in another team and comments on
    // P, while the first deletes P's team and P with it.
    const std::string sub = d.file(1, "S", "To do", parent);
    ASSERT_TRUE(add_comment(d.store(1), parent, d.replicas[1].user, "On P", std::nullopt));
    ASSERT_TRUE(delete_team(d.store(0), ops->id));
    d.deliver(first_ones_first);

    for (std::size_t i = 0; i < d.replicas.size(); ++i) {
      EXPECT_EQ(d.one(i, "SELECT COALESCE(parent_id, 'none') FROM issues WHERE id = '" + sub + "'"), "none")
          << "replica " << i;
      EXPECT_EQ(d.one(i, "SELECT CAST(COUNT(*) AS TEXT) FROM comments"), "0") << "replica " << i;
    }
    test::expect_converged(d.replicas);
  }
}

TEST(ConcurrentEdits, TasksFiledAtOnceEndWithOneNumberAndFilingTimeEverywhere) {
  for (bool first_ones_first : {true, false}) {
    SCOPED_TRACE(first_ones_first ? "the first device's changes first" : "the second device's changes first");
    Devices d;
    d.replicas.exchange({0, 1});
    // Both devices take the team's next numbers for tasks of their own.
    d.file(0, "A1", "To do");
    d.file(0, "A2", "To do");
    d.file(1, "B1", "To do");
    d.deliver(first_ones_first);

    for (std::size_t i = 0; i < d.replicas.size(); ++i)
      EXPECT_EQ(test::dump_rows(d.store(i), "SELECT CAST(number AS TEXT) FROM issues ORDER BY number"),
                (std::vector<std::string>{"1", "2", "3"}))
          << "replica " << i;
    test::expect_converged(d.replicas);
  }
}

// A device whose clock runs two days ahead files a task whose number both
// other devices have given away: each gives it its next number, stamped just
// past the filing. One of the two must win on both, and later changes of
// either device must not bring the loser back.
TEST(ConcurrentEdits, ATaskFiledFarAheadTakesOneNumberEverywhere) {
  // Which device gives its number first decides whose renumbering is the
  // older entry; each must hold for either order of the devices' ids.
  for (std::size_t first : {0, 1}) {
    SCOPED_TRACE("device " + std::to_string(first) + " renumbers first");
    Devices d;
    d.replicas.exchange({0, 1, 2});
    d.replicas.set_skew(2, 2 * 86'400'000);
    const std::string ahead = d.file(2, "Ahead", "To do");
    d.file(0, "A1", "To do");
    d.file(1, "B1", "To do");
    d.file(1, "B2", "To do");
    d.file(1, "B3", "To do");
    // 2 is free on the second device too: each number given is free on the other.
    ASSERT_TRUE(delete_issue(d.store(1), d.one(1, "SELECT id FROM issues WHERE title = 'B2'")));
    d.replicas.push(d.replicas[2]);
    for (std::size_t i : {first, 1 - first}) d.replicas.apply(d.replicas[i], d.replicas.news(d.replicas[i]));
    EXPECT_EQ(d.one(0, "SELECT CAST(number AS TEXT) FROM issues WHERE title = 'Ahead'"), "2");
    EXPECT_EQ(d.one(1, "SELECT CAST(number AS TEXT) FROM issues WHERE title = 'Ahead'"), "4");

    // Only the two renumberings cross first, the rest after.
    for (std::size_t i : {0, 1}) d.replicas.push(d.replicas[i]);
    std::vector<SyncOp> rest[2];
    for (std::size_t i : {0, 1}) {
      std::vector<SyncOp> renumbered;
      for (SyncOp& op : d.replicas.news(d.replicas[i]))
        (op.entity_id == ahead ? renumbered : rest[i]).push_back(std::move(op));
      d.replicas.apply(d.replicas[i], renumbered);
    }
    EXPECT_EQ(d.one(0, "SELECT CAST(number AS TEXT) FROM issues WHERE title = 'Ahead'"),
              d.one(1, "SELECT CAST(number AS TEXT) FROM issues WHERE title = 'Ahead'"));
    for (std::size_t i : {0, 1}) d.replicas.apply(d.replicas[i], rest[i]);
    d.replicas.settle();
    test::expect_converged(d.replicas);
  }
}

}  // namespace
}  // namespace wenlo
