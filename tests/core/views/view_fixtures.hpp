// Small builders for view evaluation tests: tasks, columns and tags with
// only the fields a case sets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/messages/results_work.hpp"
#include "core/views/view_inputs.hpp"

namespace wenlo::testing {

// 2024-03-10T12:00:00Z plus `seconds`.
inline Timestamp at(std::int64_t seconds) { return Timestamp::from_parts(1710072000 + seconds, 0); }
// One day in seconds. Since at(0) is noon, at(kDay) is noon of the next UTC date.
inline constexpr std::int64_t kDay = 86400;

// Team, position and both times are the same for each task built here, so a sort on position or
// time falls back to the id until a test sets them.
inline Issue task(std::string id, std::string state_id = "c1") {
  Issue issue;
  issue.id = std::move(id);
  issue.team_id = "t1";
  // Reads issue.id because the parameter id has already been moved from.
  issue.title = "Task " + issue.id;
  issue.state_id = std::move(state_id);
  issue.creator_id = "u1";
  issue.position = "a0";
  issue.created_at = at(0);
  issue.updated_at = at(0);
  return issue;
}

inline WorkflowState column(std::string id, std::string name, StateKind kind) {
  WorkflowState state;
  state.id = std::move(id);
  state.team_id = "t1";
  state.name = std::move(name);
  state.kind = kind;
  // Made from the id, so a test can tell which column a group took its color from: c2 gives "#c2".
  state.color = "#" + state.id;
  return state;
}

inline Label tag(std::string id, std::string name) {
  Label label;
  label.id = std::move(id);
  label.name = std::move(name);
  label.color = "#" + label.id;
  return label;
}

inline std::vector<std::string> ids_of(const std::vector<Issue>& tasks) {
  std::vector<std::string> ids;
  for (const auto& t : tasks) ids.push_back(t.id);
  return ids;
}

// "label:id1,id2" per group, keys shown as "-" when null.
inline std::vector<std::string> describe(const std::vector<ViewGroup>& groups) {
  // A null key with label "Nobody" and task c gives "-|Nobody:c". Color and state kind are left
  // out, so tests that care about them compare those fields separately.
  std::vector<std::string> out;
  for (const auto& group : groups) {
    std::string line = group.key.value_or("-") + "|" + group.label + ":";
    for (std::size_t i = 0; i < group.issues.size(); ++i) line += (i ? "," : "") + group.issues[i].id;
    out.push_back(line);
  }
  return out;
}

}  // namespace wenlo::testing
