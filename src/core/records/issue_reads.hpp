// Reading tasks: one, a team's, a project's, a task's subtasks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/issue.hpp"

namespace wenlo {

class Store;

// NotFound "task"; archived tasks are answered too.
Result<Issue> load_issue(const Store& store, std::string_view id);
// Open tasks only, in board order (position, then id).
Result<std::vector<Issue>> load_team_issues(const Store& store, std::string_view team_id);
// The team's open task with this number, if any.
Result<std::optional<Issue>> find_team_issue(const Store& store, std::string_view team_id, std::int64_t number);
// Whether the team has an open task whose title is none of `titles`.
Result<bool> team_has_open_issue_besides(const Store& store, std::string_view team_id,
                                         std::span<const std::string_view> titles);
Result<std::vector<Issue>> load_project_issues(const Store& store, std::string_view project_id);
Result<std::vector<Issue>> load_subtasks(const Store& store, std::string_view parent_id);

}  // namespace wenlo
