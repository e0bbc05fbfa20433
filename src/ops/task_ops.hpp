// The task operations behind the task commands: filing, changing and moving
// a task, its detail panel, which ids still exist, its tags and its links.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/args.hpp"
#include "core/messages/results_work.hpp"
#include "core/model/issue.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// Files the task as the acting user (its owner too unless one is named),
// into a team of the given workspace; answers it with the tags it carries
// once the store has finished with it.
Result<CreatedIssue> create_issue_with_tags(OpsContext& ctx, const CreateIssueArgs& args);
Result<Issue> apply_issue_changes(OpsContext& ctx, const UpdateIssueArgs& args);
// Between the task `after` (just before it) and the task `before` (just
// after it); with neither, at the end of the column.
Result<Issue> place_issue(OpsContext& ctx, const MoveIssueArgs& args);
Result<IssueDetail> load_issue_detail(OpsContext& ctx, std::string_view issue_id);
// The ids that name a task (archived ones too), in the given order; fails
// when a task cannot be read for any reason but its absence.
Result<std::vector<std::string>> filter_existing_issue_ids(OpsContext& ctx, const std::vector<std::string>& ids);
Status add_issue_link(OpsContext& ctx, std::string_view from_id, std::string_view to_id, std::string_view kind);
Status remove_issue_link(OpsContext& ctx, std::string_view from_id, std::string_view to_id, std::string_view kind);

}  // namespace wenlo
