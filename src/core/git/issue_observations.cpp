/*
 * Compares each task's column kind with the branch linked to it and reports where the two do not
 * fit. A first pass finds the branch of every task, because one rule depends on whether any task
 * has a branch at all. A second pass skips archived tasks and those whose column is unknown, works
 * out the idle time and applies the rules.
 */
#include "core/git/issue_observations.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace wenlo {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 can be as plain char.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Returns a pointer into links, so it is valid only while that vector lives unchanged. Null means
// the task has no reference or no branch names it.
const BranchInfo* branch_of(const Issue& issue, const std::vector<BranchLink>& links,
                            const std::map<std::string, std::string>& references) {
  const auto ref = references.find(issue.id);
  if (ref == references.end()) return nullptr;
  const std::string wanted = ascii_lower(ref->second);
  const auto link = std::ranges::find_if(links, [&](const BranchLink& l) { return ascii_lower(l.reference) == wanted; });
  return link == links.end() ? nullptr : &link->branch;
}

std::optional<Observation> observe(const Issue& issue, StateKind kind, const BranchInfo* branch,
                                   bool any_branch, std::int64_t idle_seconds) {
  // Whole days, rounded down: 950,000 seconds gives 10.
  const std::int64_t days = idle_seconds / 86'400;
  // When no task has a branch, a missing one says nothing about this task, so nothing is reported.
  if (kind == StateKind::Started && !branch && any_branch && idle_seconds >= kStalledSeconds)
    return Observation{issue.id, Finding::NothingToShow, std::nullopt, days, 0};
  if (!branch) return std::nullopt;
  if (kind == StateKind::Backlog || kind == StateKind::Unstarted)
    return Observation{issue.id, Finding::AlreadyUnderway, branch->name, days, branch->ahead};
  // A finished task is reported when its branch has no upstream or has commits its upstream lacks.
  // A branch whose upstream is gone is left out, even though it is still listed.
  if (kind == StateKind::Completed && !branch->orphaned && (!branch->published || branch->ahead >= 1))
    return Observation{issue.id, Finding::NeverLanded, branch->name, days, branch->ahead};
  return std::nullopt;
}

}  // namespace

std::vector<Observation> issue_observations(const std::vector<Issue>& issues,
                                            const std::map<std::string, StateKind>& kinds,
                                            const std::vector<BranchLink>& links,
                                            const std::map<std::string, std::string>& references, Timestamp now) {
  // Kept parallel to issues, with null for tasks without a branch, so index i means the same task
  // in both.
  std::vector<const BranchInfo*> branches;
  branches.reserve(issues.size());
  for (const Issue& issue : issues) branches.push_back(branch_of(issue, links, references));
  // Archived tasks and those in unknown columns count here too, although the loop below skips
  // them.
  const bool any_branch = std::ranges::any_of(branches, [](const BranchInfo* b) { return b != nullptr; });
  std::vector<Observation> found;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    const Issue& issue = issues[i];
    const auto kind = kinds.find(issue.state_id);
    if (issue.archived_at || kind == kinds.end()) continue;
    // A change stamped later than now counts as zero idle time, not a negative one.
    const std::int64_t idle = std::max<std::int64_t>(0, now.seconds() - issue.updated_at.seconds());
    if (auto seen = observe(issue, kind->second, branches[i], any_branch, idle)) found.push_back(std::move(*seen));
  }
  return found;
}

}  // namespace wenlo
