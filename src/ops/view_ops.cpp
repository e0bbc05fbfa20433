#include "ops/view_ops.hpp"

#include "core/base/try.hpp"
#include "core/views/view_groups.hpp"
#include "ops/vocabulary.hpp"

namespace wenlo {

Result<std::vector<ViewGroup>> run_view_query(OpsContext& ctx, std::string_view workspace_id,
                                              std::string_view team_id, const ViewSpec& spec) {
  ViewInputs inputs;
  inputs.tasks = TRY(ctx.store.load_team_issues(team_id));
  inputs.columns = TRY(ctx.store.load_columns(team_id));
  inputs.labels = TRY(ctx.store.load_labels(workspace_id));
  for (auto& [issue_id, label_ids] : TRY(ctx.store.load_workspace_issue_labels(workspace_id)))
    inputs.labels_of_task.emplace(issue_id, std::move(label_ids));
  inputs.standard_wording = TRY(uses_standard_wording(ctx.store));
  inputs.now = ctx.now();
  return run_view_groups(spec, std::move(inputs));
}

Result<View> create_user_view(OpsContext& ctx, std::string_view workspace_id, std::optional<std::string_view> team_id,
                              std::string_view name, const ViewSpec& spec) {
  std::string owner = TRY(acting_user_id(ctx));
  return ctx.store.create_view(workspace_id, owner, name, spec, team_id, false);
}

Result<View> edit_view(OpsContext& ctx, std::string_view view_id, std::optional<std::string_view> name,
                       const std::optional<ViewSpec>& spec) {
  return ctx.store.update_view(view_id, name, spec);
}

}  // namespace wenlo
