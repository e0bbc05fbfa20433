// Projects and milestones as their screens show them: each with the counts
// of its open tasks. The store checks and writes; this layer adds the
// counts and the acting user of task moves.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/results_planning.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

Result<std::vector<ProjectSummary>> list_project_rollups(OpsContext& ctx, std::string_view workspace_id);
// The latest archived first.
Result<std::vector<ProjectSummary>> list_archived_project_rollups(OpsContext& ctx, std::string_view workspace_id);
Result<ProjectSummary> create_project_with_rollup(OpsContext& ctx, std::string_view workspace_id,
                                                  std::string_view name);
Result<ProjectSummary> rename_project_with_rollup(OpsContext& ctx, std::string_view id, std::string_view name);
Result<ProjectSummary> archive_project_with_rollup(OpsContext& ctx, std::string_view id, bool archived);
Result<ProjectSummary> set_project_status_with_rollup(OpsContext& ctx, std::string_view id, ProjectStatus status);
Result<ProjectSummary> set_project_description_with_rollup(OpsContext& ctx, std::string_view id,
                                                           std::string_view description);

Result<std::vector<MilestoneSummary>> list_milestone_rollups(OpsContext& ctx, std::string_view project_id);
Result<MilestoneSummary> create_milestone_with_rollup(OpsContext& ctx, std::string_view project_id,
                                                      std::string_view name, std::optional<Timestamp> target_date);

// None takes the task out of its project (and so out of its milestone).
Result<Issue> move_issue_to_project(OpsContext& ctx, std::string_view issue_id,
                                    std::optional<std::string_view> project_id);
Result<Issue> move_issue_to_milestone(OpsContext& ctx, std::string_view issue_id,
                                      std::optional<std::string_view> milestone_id);

// A blank or absent folder removes the link.
Status link_project_folder(OpsContext& ctx, std::string_view project_id, std::optional<std::string_view> folder);

// Each entity with its counts; the first failing count fails the whole list.
Result<std::vector<ProjectSummary>> attach_project_rollups(const Store& store, std::vector<Project> projects);
Result<std::vector<MilestoneSummary>> attach_milestone_rollups(const Store& store, std::vector<Milestone> milestones);

}  // namespace wenlo
