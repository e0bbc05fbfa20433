// Reading git's listings and finding task references in them. git is run by
// the command layer with the formats below; these functions only cut its
// output into records. They never fail: what cannot be read is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages/results_tools.hpp"

namespace wenlo {

// The --format arguments the listings are read with: fields end in 0x1F,
// records in 0x1E.
inline constexpr std::string_view kGitCommitFormat = "--format=%H%x1f%s%x1f%an%x1f%aI%x1e";
inline constexpr std::string_view kGitBranchFormat =
    "--format=%(refname:short)%1f%(committerdate:iso-strict)%1f%(upstream)%1f%(upstream:track)%1e";

// A task reference found in text: the key as the team list spells it.
struct TaskReference {
  std::string key;
  std::int64_t number = 0;

  std::string text() const;  // "ENG-142"
  bool operator==(const TaskReference&) const = default;
};

// The whole commit listing: its commits in git's order.
std::vector<GitCommit> parse_commit_log(std::string_view listing);
std::optional<GitCommit> parse_commit_record(std::string_view record);

// The commit with the references its subject names; none when it names none.
std::optional<ReferencedCommit> commit_references(const GitCommit& commit, const std::vector<std::string>& keys);

// One record of the branch listing.
std::optional<BranchInfo> parse_branch_record(std::string_view record);
// The count after `marker` ("ahead ", "behind ") in git's tracking text; 0 when absent or unreadable.
std::int64_t parse_track_count(std::string_view track, std::string_view marker);

// Distinct references, ordered by the keys' order, then by position in the text.
// Keys match ASCII letters without regard to case and need a "-" and digits
// after them, with no letter or digit on either side.
std::vector<TaskReference> find_issue_references(std::string_view text, const std::vector<std::string>& keys);

// One link per reference, to the branch with the latest date text (the first
// listed on a tie), in the order references were first seen.
std::vector<BranchLink> branches_by_reference(const std::vector<BranchInfo>& branches,
                                              const std::vector<std::string>& keys);

}  // namespace wenlo
