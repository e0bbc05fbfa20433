#include "ops/label_ops.hpp"

#include "core/base/try.hpp"

namespace wenlo {

Result<Label> add_label(OpsContext& ctx, std::string_view workspace_id, std::string_view name,
                        std::string_view color) {
  return ctx.store.create_label(workspace_id, name, color);
}

Result<WorkspaceLabels> load_workspace_labels(OpsContext& ctx, std::string_view workspace_id) {
  WorkspaceLabels answer;
  answer.labels = TRY(ctx.store.load_labels(workspace_id));
  answer.issue_labels = TRY(ctx.store.load_workspace_issue_labels(workspace_id));
  return answer;
}

}  // namespace wenlo
