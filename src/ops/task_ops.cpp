#include "core/records/activities.hpp"
#include "core/records/columns.hpp"
#include "core/records/comments.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/teams.hpp"
#include "ops/task_ops.hpp"

#include <algorithm>
#include <optional>

#include "core/base/try.hpp"
#include "core/model/enums.hpp"
#include "core/model/workspace.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/labels_links.hpp"
#include "ops/optional_text.hpp"

namespace wenlo {

namespace {

// None when no word was sent; a word that is no priority fails.
Result<std::optional<Priority>> parse_optional_priority(const std::optional<std::string>& word) {
  if (!word) return std::optional<Priority>();
  return TRY(parse_priority(*word));
}

// A task is filed only into a team of the workspace it names; the store
// checks that its column belongs to the team.
Status require_team_in_workspace(const Store& store, std::string_view team_id, std::string_view workspace_id) {
  Team team = TRY(load_team(store, team_id));
  if (team.workspace_id != workspace_id) return fail(not_found_error("team", team_id));
  return {};
}

// The labels of `all` whose ids are among `ids`, in the order of `all`.
std::vector<Label> labels_among(const std::vector<Label>& all, const std::vector<std::string>& ids) {
  std::vector<Label> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out),
               [&](const Label& l) { return std::find(ids.begin(), ids.end(), l.id) != ids.end(); });
  return out;
}

Progress subtask_progress(const std::vector<Issue>& subtasks, const std::vector<WorkflowState>& team_columns) {
  Progress p;
  p.total = subtasks.size();
  for (const Issue& sub : subtasks) {
    auto column = std::find_if(team_columns.begin(), team_columns.end(),
                               [&](const WorkflowState& c) { return c.id == sub.state_id; });
    if (column != team_columns.end() && is_finished(column->kind)) ++p.done;
  }
  return p;
}

std::vector<RelationView> relation_views(std::vector<RelatedIssue> related) {
  std::vector<RelationView> out;
  out.reserve(related.size());
  for (RelatedIssue& r : related) out.push_back(RelationView{std::move(r.issue), r.kind, r.inbound});
  return out;
}

}  // namespace

Result<CreatedIssue> create_issue_with_tags(OpsContext& ctx, const CreateIssueArgs& args) {
  auto priority = TRY(parse_optional_priority(args.priority));
  TRY(require_team_in_workspace(ctx.store, args.team_id, args.workspace_id));
  auto user_id = TRY(acting_user_id(ctx));
  NewIssue input;
  input.workspace_id = args.workspace_id;
  input.team_id = args.team_id;
  input.title = args.title;
  input.description = args.description;
  input.creator_id = user_id;
  input.state_id = args.state_id;
  input.assignee_id = args.assignee_id ? *args.assignee_id : user_id;
  input.parent_id = args.parent_id;
  input.priority = priority.value_or(Priority::None);
  Issue issue = TRY(create_issue(ctx.store, input));
  auto label_ids = TRY(load_issue_label_ids(ctx.store, issue.id));
  // Most tasks are filed untagged: then the workspace's tags are not needed.
  if (label_ids.empty()) return CreatedIssue{std::move(issue), {}};
  auto labels = TRY(load_labels(ctx.store, issue.workspace_id));
  return CreatedIssue{std::move(issue), labels_among(labels, label_ids)};
}

Result<Issue> apply_issue_changes(OpsContext& ctx, const UpdateIssueArgs& args) {
  auto priority = TRY(parse_optional_priority(args.priority));
  auto user_id = TRY(acting_user_id(ctx));
  IssuePatch patch;
  patch.title = args.title;
  patch.description = args.description;
  patch.state_id = args.state_id;
  patch.priority = priority;
  patch.assignee_id = args.assignee_id;
  patch.archived = args.archived;
  patch.due_date = args.due_date;
  patch.start_date = args.start_date;
  return update_issue(ctx.store, args.id, user_id, patch);
}

Result<Issue> place_issue(OpsContext& ctx, const MoveIssueArgs& args) {
  auto user_id = TRY(acting_user_id(ctx));
  // The store names its neighbours by where they stand: first the task the
  // moved one follows (the lower bound), then the one it goes ahead of.
  return move_issue(ctx.store, args.id, user_id, args.state_id, view_of(args.after), view_of(args.before));
}

Result<IssueDetail> load_issue_detail(OpsContext& ctx, std::string_view issue_id) {
  const Store& store = ctx.store;
  IssueDetail d;
  d.issue = TRY(load_issue(store, issue_id));
  d.sub_issues = TRY(load_subtasks(store, issue_id));
  d.progress = subtask_progress(d.sub_issues, TRY(load_columns(store, d.issue.team_id)));
  d.all_labels = TRY(load_labels(store, d.issue.workspace_id));
  auto tagged = TRY(load_workspace_issue_labels(store, d.issue.workspace_id));
  if (auto own = tagged.find(d.issue.id); own != tagged.end()) d.labels = labels_among(d.all_labels, own->second);
  auto user_id = TRY(acting_user_id(ctx));
  auto followers = TRY(load_followers(store, issue_id));
  d.following = std::find(followers.begin(), followers.end(), user_id) != followers.end();
  d.comments = TRY(load_issue_comments(store, issue_id));
  d.activity = TRY(load_issue_activities(store, issue_id));
  d.relations = relation_views(TRY(load_issue_relations(store, issue_id)));
  return d;
}

Result<std::vector<std::string>> filter_existing_issue_ids(OpsContext& ctx, const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const std::string& id : ids) {
    auto issue = load_issue(ctx.store, id);
    // Only a task that is not there is gone: a busy or unreadable database
    // fails the whole answer, so no note drops a line for it.
    if (!issue && issue.error().kind() != ErrorKind::NotFound) return fail(issue.error());
    if (issue) out.push_back(id);
  }
  return out;
}

Status add_issue_link(OpsContext& ctx, std::string_view from_id, std::string_view to_id, std::string_view kind) {
  auto relation = TRY(parse_relation_kind(kind));
  TRY(relate_issues(ctx.store, from_id, to_id, relation));
  return {};
}

Status remove_issue_link(OpsContext& ctx, std::string_view from_id, std::string_view to_id, std::string_view kind) {
  auto relation = TRY(parse_relation_kind(kind));
  return unrelate_issues(ctx.store, from_id, to_id, relation);
}

}  // namespace wenlo
