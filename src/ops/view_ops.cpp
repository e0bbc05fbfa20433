/*
 * Collects everything a view needs from the store and hands it to evaluate_view, and saves new
 * views under the acting user. A query resolves no user.
 */
#include "core/records/columns.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/views.hpp"
#include "ops/view_ops.hpp"

#include "core/base/try.hpp"
#include "core/views/view_groups.hpp"
#include "ops/vocabulary.hpp"

namespace wenlo {

Result<ViewAnswer> run_view_query(OpsContext& ctx, std::string_view workspace_id,
                                  std::string_view team_id, const ViewSpec& spec) {
  ViewInputs inputs;
  // Tasks and columns are read for the team, but tags for the whole workspace, so the tag map may
  // hold tasks outside this view.
  inputs.tasks = TRY(load_team_issues(ctx.store, team_id));
  inputs.columns = TRY(load_columns(ctx.store, team_id));
  inputs.labels = TRY(load_labels(ctx.store, workspace_id));
  for (auto& [issue_id, label_ids] : TRY(load_workspace_issue_labels(ctx.store, workspace_id)))
    inputs.labels_of_task.emplace(issue_id, std::move(label_ids));
  inputs.standard_wording = TRY(uses_standard_wording(ctx.store));
  inputs.now = ctx.now();
  // The inputs are given away here; nothing may read them afterwards.
  return evaluate_view(spec, std::move(inputs));
}

Result<View> create_user_view(OpsContext& ctx, std::string_view workspace_id, std::optional<std::string_view> team_id,
                              std::string_view name, const ViewSpec& spec) {
  std::string owner = TRY(acting_user_id(ctx));
  return create_view(ctx.store, workspace_id, owner, name, spec, team_id, false);
}

}  // namespace wenlo
