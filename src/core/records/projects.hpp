// Projects: the store's new-project record and the reads that other
// operations run on the locked connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <vector>
#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/enums.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

class Store;

// A project to create; it starts planned, last in its workspace's order.
struct NewProject {
  std::string workspace_id;
  std::string name;
  std::string description;
  std::optional<std::string> lead_id;
  std::optional<Timestamp> target_date;
};

// The project, or nullopt when no row has the id.
Result<std::optional<Project>> find_project(sqlite::Connection& conn, std::string_view project_id);

// The project's workspace; NotFound "project" (archived projects included).
Result<std::string> require_project_workspace(sqlite::Connection& conn, std::string_view project_id);

// The project's name as history shows it; none for no id, an id not stored,
// or any failure.
std::optional<std::string> project_name(sqlite::Connection& conn, const std::optional<std::string>& project_id);

// Operations on the store handle, each taking its lock itself.
// Projects, each new one planned and last in its workspace's order.
Result<Project> create_project(const Store& store, const NewProject& project);
Result<Project> rename_project(const Store& store, std::string_view id, std::string_view name);
Result<Project> set_project_description(const Store& store, std::string_view id, std::string_view description);
Result<Project> set_project_status(const Store& store, std::string_view id, ProjectStatus status);
// Restoring keeps the project's old place.
Result<Project> archive_project(const Store& store, std::string_view id, bool archived);
// Its tasks stay, without project or milestone.
Status delete_project(const Store& store, std::string_view id);
// Not archived, by position, then id.
Result<std::vector<Project>> load_projects(const Store& store, std::string_view workspace_id);
// Most recently archived first.
Result<std::vector<Project>> load_archived_projects(const Store& store, std::string_view workspace_id);
Result<TaskCounts> project_progress(const Store& store, std::string_view id);
// Only a project of the task's workspace; the task always leaves its milestone.
Result<Issue> set_issue_project(const Store& store, std::string_view issue_id, std::string_view actor_id,
                                std::optional<std::string_view> project_id);
// The local folder linked to the project, if any.
Result<std::optional<std::string>> load_project_folder(const Store& store, std::string_view id);

}  // namespace wenlo
