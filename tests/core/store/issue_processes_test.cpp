// Two programs filing tasks into one team at the same moment, as real processes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/records/issue_create.hpp"
#include "core/store/child_processes.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo {
namespace {

class IssueProcessesTest : public test::TaskFixture {};

// Each child opens its own store on the same file, so two connections from separate processes
// compete for the team's counter. The exit codes tell failures apart: 1 when the file does not
// open, 2 when a task cannot be created, 0 when all 300 are filed.
TEST_F(IssueProcessesTest, TwoWritersFilingAtOnceNumberEveryTaskOnce) {
  constexpr int kEach = 300;
  auto codes = test::run_together(2, [&](int child) {
    auto store = open_store_file(path());
    if (!store) return 1;
    for (int i = 0; i < kEach; ++i) {
      NewIssue n = new_issue("process " + std::to_string(child) + " task " + std::to_string(i));
      n.description = "filed at the same time as the other process";
      auto issue = create_issue(*store, n);
      if (!issue) {
        std::fprintf(stderr, "task %d failed: %s\n", i, issue.error().display().c_str());
        return 2;
      }
    }
    return 0;
  });
  EXPECT_EQ(codes, std::vector<int>({0, 0}));

  constexpr int kAll = 2 * kEach;
  // Two children with 300 tasks each give 600. With 600 distinct numbers, a lowest of 1 and a
  // highest of 600, there is no gap or repeat, and the team's counter must stand at 601.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), kAll);
  EXPECT_EQ(query_integer("SELECT count(DISTINCT number) FROM issues"), kAll);
  EXPECT_EQ(query_integer("SELECT min(number) FROM issues"), 1);
  EXPECT_EQ(query_integer("SELECT max(number) FROM issues"), kAll);
  EXPECT_EQ(query_integer("SELECT next_issue_number FROM teams WHERE id = 't1'"), kAll + 1);
  EXPECT_EQ(query_integer("SELECT count(DISTINCT position) FROM issues"), kAll);
  // Counts tasks having both an insert entry and a created activity. The totals below rule out
  // extras: 600 tasks with at least one of each, and 600 rows of each in all, leave exactly one
  // apiece.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues i WHERE EXISTS (SELECT 1 FROM sync_ops s "
                          "WHERE s.entity = 'issues' AND s.entity_id = i.id AND s.op = 'insert') "
                          "AND EXISTS (SELECT 1 FROM activities a WHERE a.issue_id = i.id "
                          "AND a.payload = '{\"kind\":\"created\"}')"),
            kAll);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops WHERE entity = 'issues'"), kAll);
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), kAll);
}

}  // namespace
}  // namespace wenlo
