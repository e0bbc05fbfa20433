// A project's linked folder: its README, its commits and branches as they
// name tasks, and the branch name proposed for a task. git runs on the
// blocking pool, never on the runtime's threads.
#include <algorithm>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/git_runner.hpp"
#include "commands/ops_job.hpp"
#include "core/base/try.hpp"
#include "core/git/git_records.hpp"
#include "core/messages/results_planning.hpp"
#include "core/readme/readme_excerpt.hpp"
#include "core/records/projects.hpp"
#include "ops/insights_ops.hpp"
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

// The branch listing of a folder, cut into branches and linked to the tasks
// their names mention.
std::vector<std::string> branch_listing_args() { return {"for-each-ref", std::string(kGitBranchFormat), "refs/heads"}; }

std::vector<BranchLink> branch_links(const std::string& output, const std::vector<std::string>& keys) {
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

constexpr std::string_view kBranchesInterrupted = "Reading the branches was interrupted.";

Plan repository_branches(Args& args) {
  auto path = args.required<std::string>("path");
  auto workspace_id = args.required<std::string>("workspaceId");
  return git_job(std::move(path), std::move(workspace_id), branch_listing_args(), kBranchesInterrupted, branch_links);
}

// A project without a folder, or whose branches name no task, has nothing
// to observe; git runs only when there is a folder.
Plan project_observations(Args& args) {
  auto project_id = args.required<std::string>("projectId");
  auto workspace_id = args.required<std::string>("workspaceId");
  auto work = [=](const JobContext& cx) -> Result<std::string> {
    OpsContext ops(cx.store, cx.clock);
    std::vector<Observation> found;
    if (const auto folder = TRY(load_project_folder(cx.store, project_id))) {
      const auto keys = TRY(workspace_team_keys(ops, workspace_id));
      const auto links = branch_links(TRY(GitRunner().run(*folder, branch_listing_args())), keys);
      if (!links.empty()) found = TRY(gather_observations(ops, project_id, workspace_id, links));
    }
    return json::to_text(found);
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
