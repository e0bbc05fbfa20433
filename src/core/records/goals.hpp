// Goals (the `initiatives` table): the one-row read other operations use.
#pragma once

#include <string>
#include <string_view>

#include <vector>
#include "core/base/core_error.hpp"
#include "core/model/planning.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

class Store;

// The whole goal; NotFound "goal".
Result<Initiative> query_initiative_by_id(sqlite::Connection& conn, std::string_view id);

// Operations on the store handle, each taking its lock itself.
// Goals, journalled as "initiatives"; each new one sorts last, archived ones included.
Result<Initiative> create_initiative(const Store& store, std::string_view workspace_id, std::string_view name);
Result<Initiative> rename_initiative(const Store& store, std::string_view id, std::string_view name);
// The projects stay.
Status delete_initiative(const Store& store, std::string_view id);
// Not archived, by position, then id.
Result<std::vector<Initiative>> load_initiatives(const Store& store, std::string_view workspace_id);
Result<std::vector<Project>> load_initiative_projects(const Store& store, std::string_view id);
// Every linked project's id, archived ones included, by position, then id.
Result<std::vector<std::string>> load_initiative_project_ids(const Store& store, std::string_view id);
// The goal's projects become exactly these, all of its own workspace.
Status set_initiative_projects(const Store& store, std::string_view id, const std::vector<std::string>& project_ids);
// Over the tasks of all its projects, archived projects too.
Result<TaskCounts> initiative_progress(const Store& store, std::string_view id);

}  // namespace wenlo
