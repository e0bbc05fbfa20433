// Projects: the store's new-project record and the reads that other
// operations run on the locked connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/planning.hpp"
#include "core/store/sqlite.hpp"

namespace wenlo {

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

}  // namespace wenlo
