// Sample entity records for the model tests: one with every optional value
// set and one with none.
#pragma once

#include <string_view>

#include "core/base/timestamp.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/workspace.hpp"

namespace wenlo::testing {

// The text must be a valid timestamp: the result is unwrapped with no look at the error.
inline Timestamp ts(std::string_view text) { return parse_timestamp(text).value(); }

// Members not set here keep their defaults, and the writer tests rely on them: priority none, an
// empty description, via "app" and null for the optional values.
inline Issue bare_issue() {
  Issue i;
  i.id = "i1";
  i.workspace_id = "w1";
  i.team_id = "t1";
  i.number = 142;
  i.title = "Fix \"login\"";
  i.state_id = "s1";
  i.creator_id = "u1";
  i.position = "a0";
  i.created_at = ts("2024-05-01T10:00:00Z");
  // The short fraction is deliberate input for the writer, which gives it back as ".500Z".
  i.updated_at = ts("2024-05-01T10:00:00.5Z");
  return i;
}

// Starts from bare_issue, so an edit there changes both samples and their expected texts.
inline Issue full_issue() {
  Issue i = bare_issue();
  i.number = -3;
  i.description = "line\nbreak";
  i.priority = Priority::Urgent;
  i.estimate = -5;
  i.assignee_id = "u2";
  i.parent_id = "i0";
  i.project_id = "p1";
  i.cycle_id = "c1";
  i.milestone_id = "m1";
  i.start_date = ts("2024-05-02T00:00:00Z");
  i.due_date = ts("2024-05-03T00:00:00Z");
  i.completed_at = ts("2024-05-04T00:00:00Z");
  i.archived_at = ts("2024-05-05T00:00:00Z");
  i.via = "assistant";
  return i;
}

inline Team bare_team() {
  Team t;
  t.id = "t1";
  t.workspace_id = "w1";
  t.name = "Engineering";
  t.key = "ENG";
  t.next_issue_number = 143;
  t.created_at = ts("2024-05-01T10:00:00Z");
  t.updated_at = ts("2024-05-01T11:00:00Z");
  return t;
}

// Values go by position and must match kFullTemplate in the planning tests.
inline IssueTemplate full_issue_template() {
  return IssueTemplate{"Weekly report", "Sum up", Priority::High, 3, {"l1", "l2"}, 7};
}

}  // namespace wenlo::testing
