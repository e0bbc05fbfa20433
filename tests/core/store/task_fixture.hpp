// The board of BoardFixture with tasks filed through the store, and short
// forms of the reads the task tests compare.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/activity.hpp"
#include "core/model/issue.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_reads.hpp"
#include "core/store/board_fixture.hpp"
#include "core/model/issue_changes.hpp"

namespace wenlo::test {

class TaskFixture : public BoardFixture {
 protected:
  // A task of the team filed by Ana, in the first unstarted column unless told.
  NewIssue new_issue(const std::string& title) {
    NewIssue n;
    n.workspace_id = kWorkspace;
    n.team_id = kTeam;
    n.title = title;
    n.creator_id = kAna;
    return n;
  }
  Issue file(const NewIssue& n) {
    auto issue = create_issue(store(), n);
    EXPECT_TRUE(issue) << issue.error().display();
    return issue.value_or(Issue{});
  }
  Issue file(const std::string& title) { return file(new_issue(title)); }

  Issue load(const std::string& id) {
    auto issue = load_issue(store(), id);
    EXPECT_TRUE(issue) << issue.error().display();
    return issue.value_or(Issue{});
  }

  // The task's history, oldest first, as the JSON texts of its kinds.
  std::vector<std::string> history(const std::string& id) {
    return texts("SELECT payload FROM activities WHERE issue_id = '" + id + "' ORDER BY created_at, id");
  }
  // "<recipient> <update JSON>" per update of the task, oldest first.
  std::vector<std::string> updates(const std::string& id) {
    return texts("SELECT user_id || ' ' || payload FROM notifications WHERE issue_id = '" + id +
                 "' ORDER BY created_at, user_id");
  }
};

}  // namespace wenlo::test
