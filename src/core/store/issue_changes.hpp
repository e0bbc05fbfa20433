// The records the task operations take: a new task and a patch of an
// existing one, built by the operations layer, the rule runner, templates
// and the import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/timestamp.hpp"
#include "core/json/patch.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

struct NewIssue {
  std::string workspace_id;
  std::string team_id;
  std::string title;        // trimmed when filed; must not be empty
  std::string description;  // plain text, stored as given
  std::string creator_id;   // the acting user
  std::optional<std::string> state_id;  // none: the team's first unstarted column
  Priority priority = Priority::None;   // none lets the classifier choose when asked to
  std::optional<std::int64_t> estimate;
  std::optional<std::string> assignee_id;
  std::optional<std::string> parent_id;
  std::optional<std::string> project_id;
  std::optional<Timestamp> due_date;
};

// Absent fields are left alone; the clearable ones can also be cleared.
struct IssuePatch {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> state_id;
  std::optional<Priority> priority;
  json::Patch<std::string> assignee_id;
  json::Patch<std::string> parent_id;
  json::Patch<std::string> project_id;
  json::Patch<std::int64_t> estimate;
  json::Patch<Timestamp> start_date;
  json::Patch<Timestamp> due_date;
  std::optional<bool> archived;  // true: archived now, again if already; false: unarchived

  bool empty() const {
    return !title && !description && !state_id && !priority && assignee_id.is_unchanged() &&
           parent_id.is_unchanged() && project_id.is_unchanged() && estimate.is_unchanged() &&
           start_date.is_unchanged() && due_date.is_unchanged() && !archived;
  }
};

}  // namespace wenlo
