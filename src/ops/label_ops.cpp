/*
 * Answers a workspace's labels and its issue-label links from two reads; if either fails, no
 * partial answer is returned.
 */
#include "core/records/labels_links.hpp"
#include "ops/label_ops.hpp"

#include "core/base/try.hpp"

namespace wenlo {

Result<WorkspaceLabels> load_workspace_labels(OpsContext& ctx, std::string_view workspace_id) {
  WorkspaceLabels answer;
  answer.labels = TRY(load_labels(ctx.store, workspace_id));
  answer.issue_labels = TRY(load_workspace_issue_labels(ctx.store, workspace_id));
  return answer;
}

}  // namespace wenlo
