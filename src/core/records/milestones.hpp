// Milestones: the store's new-milestone record and the name history shows.
#pragma once

#include <optional>
#include <string>

#include <string_view>
#include <vector>
#include "core/base/timestamp.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

class Store;

// A milestone to add last in its project's order.
struct NewMilestone {
  std::string project_id;
  std::string name;
  std::optional<Timestamp> target_date;
};

// None for no id, an id not stored, or any failure.
std::optional<std::string> milestone_name(sqlite::Connection& conn, const std::optional<std::string>& milestone_id);

// Operations on the store handle, each taking its lock itself.
// Milestones, each new one last in its project's order.
Result<Milestone> create_milestone(const Store& store, const NewMilestone& milestone);
// Its tasks stay in their project, without a milestone.
Status delete_milestone(const Store& store, std::string_view id);
// By position, then id.
Result<std::vector<Milestone>> load_milestones(const Store& store, std::string_view project_id);
Result<TaskCounts> milestone_progress(const Store& store, std::string_view id);
// Only a milestone of the task's own project; none detaches the task.
Result<Issue> set_issue_milestone(const Store& store, std::string_view issue_id, std::string_view actor_id,
                                  std::optional<std::string_view> milestone_id);

}  // namespace wenlo
