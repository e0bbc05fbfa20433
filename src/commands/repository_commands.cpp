// A project's linked folder: its README, its commits and branches as they
// name tasks, and the branch name proposed for a task. git runs on the
// blocking pool, never on the runtime's threads.
#include <algorithm>
#include <map>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/git_runner.hpp"
#include "commands/ops_job.hpp"
#include "core/base/try.hpp"
#include "core/git/git_records.hpp"
#include "core/git/issue_observations.hpp"
#include "core/readme/readme_excerpt.hpp"
#include "core/model/workspace.hpp"
#include "core/util/unicode.hpp"
#include "ops/repository_ops.hpp"

namespace wenlo::commands {

namespace {

constexpr std::uint64_t kDefaultCommitCount = 200;
constexpr std::uint64_t kMostCommits = 2000;

// The store work (the team keys) and then git, in one job on the blocking
// pool; the job nudges the sync wake-up as a store job does.
template <class ReadOutput>
BlockingJob git_job(std::string path, std::string workspace_id, std::vector<std::string> git_args,
                    std::string_view interrupted, ReadOutput answer) {
  auto work = [=](const JobContext& cx) -> Result<std::string> {
    OpsContext ops(cx.store, cx.clock);
    const auto keys = TRY(workspace_team_keys(ops, workspace_id));
    const auto output = TRY(GitRunner().run(path, git_args));
    return json::to_text(answer(output, keys));
  };
  return BlockingJob{std::move(work), interrupted, true};
}

Plan repository_commits(Args& args) {
  auto path = args.required<std::string>("path");
  auto workspace_id = args.required<std::string>("workspaceId");
  const auto limit = args.optional<std::uint64_t>("limit").value_or(kDefaultCommitCount);
  const auto count = std::clamp<std::uint64_t>(limit, 1, kMostCommits);
  std::vector<std::string> git_args{"log", "--max-count=" + std::to_string(count), std::string(kGitCommitFormat)};
  return git_job(std::move(path), std::move(workspace_id), std::move(git_args), {},
                 [](const std::string& output, const std::vector<std::string>& keys) {
                   std::vector<ReferencedCommit> named;
                   for (const auto& commit : parse_commit_log(output)) {
                     if (auto referenced = commit_references(commit, keys)) named.push_back(std::move(*referenced));
                   }
                   return named;
                 });
}

const std::vector<std::string> kBranchListing{"for-each-ref", std::string(kGitBranchFormat), "refs/heads"};
constexpr std::string_view kBranchesInterrupted = "Reading the branches was interrupted.";

// The folder's branches, each linked to the first task its name references.
std::vector<BranchLink> branch_links_of(const std::string& output, const std::vector<std::string>& keys) {
  std::vector<BranchInfo> branches;
  std::string_view rest = output;
  while (!rest.empty()) {
    const auto end = rest.find('\x1e');
    if (auto branch = parse_branch_record(rest.substr(0, end))) branches.push_back(std::move(*branch));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return branches_by_reference(branches, keys);
}

Plan repository_branches(Args& args) {
  auto path = args.required<std::string>("path");
  auto workspace_id = args.required<std::string>("workspaceId");
  return git_job(std::move(path), std::move(workspace_id), kBranchListing, kBranchesInterrupted, branch_links_of);
}

// What the observations are computed from, read after git has ended: the
// project's open tasks, every column's kind and every task's reference.
Result<std::vector<Observation>> observe_project(OpsContext& ctx, const std::string& project_id,
                                                 const std::string& workspace_id,
                                                 const std::vector<BranchLink>& links) {
  const auto issues = TRY(ctx.store.load_project_issues(project_id));
  std::map<std::string, StateKind> kinds;
  std::map<std::string, std::string> team_keys;
  for (const Team& team : TRY(ctx.store.load_teams(workspace_id))) {
    team_keys[team.id] = to_upper(team.key);
    for (const WorkflowState& column : TRY(ctx.store.load_columns(team.id))) kinds[column.id] = column.kind;
  }
  std::map<std::string, std::string> references;
  for (const Issue& issue : issues) {
    if (auto key = team_keys.find(issue.team_id); key != team_keys.end())
      references[issue.id] = key->second + "-" + std::to_string(issue.number);
  }
  return issue_observations(issues, kinds, links, references, ctx.now());
}

// One job: the folder, git's branches when there is a folder, then the
// tasks. No folder, or no branch naming a task, answers an empty list.
Plan project_observations(Args& args) {
  auto project_id = args.required<std::string>("projectId");
  auto workspace_id = args.required<std::string>("workspaceId");
  auto work = [=](const JobContext& cx) -> Result<std::string> {
    OpsContext ops(cx.store, cx.clock);
    const auto folder = TRY(cx.store.load_project_folder(project_id));
    if (!folder) return std::string("[]");
    const auto keys = TRY(workspace_team_keys(ops, workspace_id));
    const auto links = branch_links_of(TRY(GitRunner().run(*folder, kBranchListing)), keys);
    if (links.empty()) return std::string("[]");
    return json::to_text(TRY(observe_project(ops, project_id, workspace_id, links)));
  };
  return BlockingJob{std::move(work), kBranchesInterrupted, true};
}

Plan branch_name(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  return ops_job([issue_id](OpsContext& ctx) { return branch_name_for_issue(ctx, issue_id); });
}

// Files only: no store, no nudge.
Plan folder_readme(Args& args) {
  auto path = args.required<std::string>("path");
  auto work = [path](const JobContext&) -> Result<std::string> { return json::to_text(read_folder_readme(path)); };
  return BlockingJob{std::move(work), "Reading the folder was interrupted.", false};
}

constexpr Command kRepositoryCommands[] = {
    {"repository_commits", CommandKind::Async, repository_commits},
    {"repository_branches", CommandKind::Async, repository_branches},
    {"project_observations", CommandKind::Async, project_observations},
    {"branch_name", CommandKind::Async, branch_name},
    {"folder_readme", CommandKind::Async, folder_readme},
};

}  // namespace

std::span<const Command> repository_commands() { return kRepositoryCommands; }

}  // namespace wenlo::commands
