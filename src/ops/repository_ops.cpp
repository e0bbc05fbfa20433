/*
 * Collects from the store what branch naming and reference lookup need. A branch name takes a
 * chain of reads, from task to team to acting user, and the first failure ends it.
 */
#include "core/records/issue_reads.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "ops/repository_ops.hpp"

#include "core/base/try.hpp"
#include "core/git/branch_name.hpp"
#include "core/store/store.hpp"

namespace wenlo {

Result<std::string> branch_name_for_issue(OpsContext& ctx, std::string_view issue_id) {
  const Issue issue = TRY(load_issue(ctx.store, issue_id));
  const Team team = TRY(load_team(ctx.store, issue.team_id));
  const std::string user_id = TRY(acting_user_id(ctx));
  const User user = TRY(load_user(ctx.store, user_id));
  // An empty display name is passed as no person at all rather than as an empty part.
  std::optional<std::string> person;
  if (!user.display_name.empty()) person = user.display_name;
  return issue_branch_name(issue, team.key, person);
}

Result<std::vector<std::string>> workspace_team_keys(OpsContext& ctx, std::string_view workspace_id) {
  const auto teams = TRY(load_teams(ctx.store, workspace_id));
  std::vector<std::string> keys;
  keys.reserve(teams.size());
  for (const auto& team : teams) keys.push_back(team.key);
  return keys;
}

}  // namespace wenlo
