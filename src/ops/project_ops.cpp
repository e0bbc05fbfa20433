/*
 * Wraps the store's project and milestone calls so that their results carry task counts. Reads and
 * writes of projects and milestones pass through one of two rollup helpers, which forward a
 * failure or count the tasks afterwards. Moving a task goes another way: it resolves the acting
 * user first and returns the task without counts.
 */
#include "ops/project_ops.hpp"

#include "core/base/try.hpp"
#include "core/model/enums.hpp"
#include "core/records/milestones.hpp"
#include "core/records/projects.hpp"
#include "core/store/settings.hpp"

namespace wenlo {

namespace {

// Takes the whole Result so that a store call can be passed straight in; its error goes on
// unchanged and no count is attempted. The count is read after the change, so an error from here
// can also come from the counting and does not prove that the write failed.
Result<ProjectSummary> with_project_rollup(const Store& store, Result<Project> changed) {
  if (!changed) return fail(std::move(changed).error());
  // The id must be read here, before the next statement moves the project out of `changed`.
  TaskCounts rollup = TRY(project_progress(store, changed->id));
  return ProjectSummary{std::move(*changed), rollup};
}

// The milestone counterpart of with_project_rollup, with the same order: forward the error, count,
// then move.
Result<MilestoneSummary> with_milestone_rollup(const Store& store, Result<Milestone> changed) {
  if (!changed) return fail(std::move(changed).error());
  TaskCounts rollup = TRY(milestone_progress(store, changed->id));
  return MilestoneSummary{std::move(*changed), rollup};
}

}  // namespace

Result<std::vector<ProjectSummary>> attach_project_rollups(const Store& store, std::vector<Project> projects) {
  std::vector<ProjectSummary> out;
  out.reserve(projects.size());
  // Each project is wrapped as a successful Result to reuse the single-item helper. That means one
  // progress call per project, so a list of 30 makes 30, and the order of the input is kept.
  for (auto& project : projects) out.push_back(TRY(with_project_rollup(store, std::move(project))));
  return out;
}

Result<std::vector<MilestoneSummary>> attach_milestone_rollups(const Store& store, std::vector<Milestone> milestones) {
  std::vector<MilestoneSummary> out;
  out.reserve(milestones.size());
  for (auto& milestone : milestones) out.push_back(TRY(with_milestone_rollup(store, std::move(milestone))));
  return out;
}

Result<std::vector<ProjectSummary>> list_project_rollups(OpsContext& ctx, std::string_view workspace_id) {
  // A failed load returns from inside the argument, before any counting starts.
  return attach_project_rollups(ctx.store, TRY(load_projects(ctx.store, workspace_id)));
}

Result<std::vector<ProjectSummary>> list_archived_project_rollups(OpsContext& ctx, std::string_view workspace_id) {
  return attach_project_rollups(ctx.store, TRY(load_archived_projects(ctx.store, workspace_id)));
}

Result<ProjectSummary> create_project_with_rollup(OpsContext& ctx, std::string_view workspace_id,
                                                  std::string_view name) {
  // Only the workspace and the name are set here; the other fields keep the defaults of
  // NewProject.
  NewProject project;
  project.workspace_id = workspace_id;
  project.name = name;
  return with_project_rollup(ctx.store, create_project(ctx.store, project));
}

Result<ProjectSummary> rename_project_with_rollup(OpsContext& ctx, std::string_view id, std::string_view name) {
  return with_project_rollup(ctx.store, rename_project(ctx.store, id, name));
}

Result<ProjectSummary> archive_project_with_rollup(OpsContext& ctx, std::string_view id, bool archived) {
  // One call serves both directions: `archived` false brings the project back.
  return with_project_rollup(ctx.store, archive_project(ctx.store, id, archived));
}

Result<ProjectSummary> set_project_status_with_rollup(OpsContext& ctx, std::string_view id, ProjectStatus status) {
  return with_project_rollup(ctx.store, set_project_status(ctx.store, id, status));
}

Result<ProjectSummary> set_project_description_with_rollup(OpsContext& ctx, std::string_view id,
                                                           std::string_view description) {
  return with_project_rollup(ctx.store, set_project_description(ctx.store, id, description));
}

Result<std::vector<MilestoneSummary>> list_milestone_rollups(OpsContext& ctx, std::string_view project_id) {
  return attach_milestone_rollups(ctx.store, TRY(load_milestones(ctx.store, project_id)));
}

Result<MilestoneSummary> create_milestone_with_rollup(OpsContext& ctx, std::string_view project_id,
                                                      std::string_view name, std::optional<Timestamp> target_date) {
  // Filled by position, so the order must stay project id, name, target date. The views are copied
  // into strings.
  NewMilestone milestone{std::string(project_id), std::string(name), target_date};
  return with_milestone_rollup(ctx.store, create_milestone(ctx.store, milestone));
}

Result<Issue> move_issue_to_project(OpsContext& ctx, std::string_view issue_id,
                                    std::optional<std::string_view> project_id) {
  // Resolved before the write, so a failure here leaves the task as it was. On first use this can
  // itself create the local user.
  std::string actor = TRY(acting_user_id(ctx));
  return set_issue_project(ctx.store, issue_id, actor, project_id);
}

Result<Issue> move_issue_to_milestone(OpsContext& ctx, std::string_view issue_id,
                                      std::optional<std::string_view> milestone_id) {
  // The actor is handed to the store along with the move, as for a project move.
  std::string actor = TRY(acting_user_id(ctx));
  return set_issue_milestone(ctx.store, issue_id, actor, milestone_id);
}

Status link_project_folder(OpsContext& ctx, std::string_view project_id, std::optional<std::string_view> folder) {
  // The folder is passed on as given, with no acting user resolved and no counts added.
  return write_project_folder(ctx.store, project_id, folder);
}

}  // namespace wenlo
