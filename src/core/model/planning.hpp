// The planning records above the tasks: projects and their milestones,
// cycles, goals, task templates and repeating work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/json/traits.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

struct Project {
  std::string id;
  std::string workspace_id;
  std::string name;
  std::string description;
  ProjectStatus status = ProjectStatus::Backlog;
  std::optional<std::string> lead_id;
  std::optional<std::string> icon;
  std::optional<std::string> color;
  std::optional<Timestamp> start_date;
  std::optional<Timestamp> target_date;
  std::string position;
  Timestamp created_at;
  Timestamp updated_at;
  std::optional<Timestamp> archived_at;
};

// A stage within one project.
struct Milestone {
  std::string id;
  std::string project_id;
  std::string name;
  std::string description;
  std::optional<Timestamp> target_date;
  std::string position;
  Timestamp created_at;
  std::optional<Timestamp> completed_at;
};

// One iteration of a team.
struct Cycle {
  std::string id;
  std::string team_id;
  std::int64_t number = 0;
  std::optional<std::string> name;
  Timestamp starts_at;
  Timestamp ends_at;
  std::optional<Timestamp> completed_at;
};

// A goal above projects.
struct Initiative {
  std::string id;
  std::string workspace_id;
  std::string name;
  std::string description;
  std::optional<Timestamp> target_date;
  std::string position;
  Timestamp created_at;
  Timestamp updated_at;
  std::optional<Timestamp> archived_at;
};

// The fields a template fills in; kept as one JSON text so it can grow
// without a schema change.
struct IssueTemplate {
  std::string title;
  std::string description;
  Priority priority = Priority::None;
  std::optional<std::int64_t> estimate;
  std::vector<std::string> label_ids;
  std::optional<std::int64_t> due_in_days;  // days after the moment the task is made
};

struct Template {
  std::string id;
  std::string workspace_id;
  std::optional<std::string> team_id;  // absent: serves the whole workspace
  std::string name;
  IssueTemplate payload;
  std::string position;
  Timestamp created_at;
  Timestamp updated_at;
};

// Repeating work: every `interval` cadences, one task from a template.
struct Recurrence {
  std::string id;
  std::string workspace_id;
  std::string team_id;
  std::string template_id;
  Cadence cadence = Cadence::Daily;
  std::int64_t interval = 1;
  Timestamp next_run_at;  // stored, so a run missed while closed stays visible
  std::optional<Timestamp> last_run_at;
  bool enabled = true;
  Timestamp created_at;
};

// Over the tasks of a project, a milestone or a goal's projects, not archived.
struct TaskCounts {
  std::uint64_t total = 0;
  std::uint64_t done = 0;  // in a completed or canceled column
  std::uint64_t in_progress = 0;
};

// Over the tasks of one cycle, not archived.
struct CycleCounts {
  std::uint64_t total = 0;
  std::uint64_t done = 0;
  std::uint64_t in_progress = 0;
  std::uint64_t added_after_start = 0;
};

// A new cycle of a team; the name is kept as given, none stays none.
struct CreateCycleArgs {
  std::string team_id;
  std::optional<std::string> name;
  Timestamp starts_at;
  Timestamp ends_at;
};

// What finishing a cycle did: the finished tasks it kept, the unfinished
// ones it handed on, and the cycle that took them.
struct CycleCompletion {
  std::uint64_t completed = 0;
  std::uint64_t rolled_over = 0;
  std::optional<std::string> next_cycle;
};

// A cycle's name, else "Cycle " and its number.
std::string cycle_display_name(const Cycle& cycle);

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::Project)
WENLO_JSON_TYPE(wenlo::Milestone)
WENLO_JSON_TYPE(wenlo::Cycle)
WENLO_JSON_TYPE(wenlo::Initiative)
WENLO_JSON_TYPE(wenlo::IssueTemplate)
WENLO_JSON_TYPE(wenlo::Template)
WENLO_JSON_TYPE(wenlo::Recurrence)
