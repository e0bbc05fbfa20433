// Workspaces, teams and their members.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

class Store;

Result<Workspace> create_workspace(const Store& store, std::string_view name, std::string_view slug);
// The stored workspace as it is, else a new one with this id and name.
Result<Workspace> ensure_workspace(const Store& store, std::string_view id, std::string_view name);
Result<Workspace> load_workspace(const Store& store, std::string_view id);
// The team with its five default columns; the key is normalised first.
Result<Team> create_team(const Store& store, std::string_view workspace_id, std::string_view name,
                         std::string_view key);
Result<Team> rename_team(const Store& store, std::string_view id, std::string_view name);
// Everything on the team goes with it; a team not stored is no error.
Status delete_team(const Store& store, std::string_view id);
// As delete_team, but a workspace's last team stays: the count and the
// deletion share one write transaction, so two deletions cannot both pass.
// NotFound "team" for an id not stored.
Status delete_team_unless_last(const Store& store, std::string_view id);
// By key, then id.
Result<std::vector<Team>> load_teams(const Store& store, std::string_view workspace_id);
Result<Team> load_team(const Store& store, std::string_view id);
// Joining twice keeps the first joined time; leaving as a non-member is no error.
Status add_team_member(const Store& store, std::string_view team_id, std::string_view user_id);
Status remove_team_member(const Store& store, std::string_view team_id, std::string_view user_id);
// In the order they joined.
Result<std::vector<TeamMember>> load_team_members(const Store& store, std::string_view team_id);

}  // namespace wenlo
