// Tags, comments, following a task, and the acting user's updates.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "commands/store_job.hpp"
#include "core/records/activities.hpp"
#include "core/records/comments.hpp"
#include "core/records/labels_links.hpp"
#include "ops/comment_ops.hpp"
#include "ops/inbox_ops.hpp"
#include "ops/label_ops.hpp"
#include "ops/optional_text.hpp"

namespace wenlo::commands {

namespace {

// Like the other handlers here, this one only reads arguments and returns a job; the store is
// untouched until that job runs, so the lambda keeps its own copies of the values.
Plan create_label(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  auto name = args.required<std::string>("name");
  auto color = args.required<std::string>("color");
  // The inner call passes a store and three texts, so the argument types select the store function
  // and not this handler of the same name.
  return ops_job(
      [workspace_id, name, color](OpsContext& ops) { return create_label(ops.store, workspace_id, name, color); });
}

Plan delete_label(Args& args) {
  auto id = args.required<std::string>("id");
  // The id and the store are enough here, so this is a store_job; handlers whose operation takes
  // the whole OpsContext use ops_job.
  return store_job([id](const JobContext& cx) { return delete_label(cx.store, id); });
}

Plan add_comment(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  auto body = args.required<std::string>("body");
  // parentId may be left out, unlike the issue and the body.
  auto parent_id = args.optional<std::string>("parentId");
  return ops_job([issue_id, body, parent_id](OpsContext& ops) {
    // The lambda owns parent_id, so whatever view_of refers to stays alive during the call.
    return post_comment(ops, issue_id, body, view_of(parent_id));
  });
}

Plan delete_comment(Args& args) {
  auto id = args.required<std::string>("id");
  return store_job([id](const JobContext& cx) { return delete_comment(cx.store, id); });
}

Plan set_following(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  // The wanted state is passed, not a toggle, so one command serves both following and
  // unfollowing.
  auto following = args.required<bool>("following");
  return ops_job([issue_id, following](OpsContext& ops) { return set_issue_following(ops, issue_id, following); });
}

Plan list_updates(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  auto unread_only = args.required<bool>("unreadOnly");
  return ops_job([workspace_id, unread_only](OpsContext& ops) { return load_inbox(ops, workspace_id, unread_only); });
}

Plan unread_updates(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([workspace_id](OpsContext& ops) { return count_unread_updates(ops, workspace_id); });
}

Plan mark_update_read(Args& args) {
  auto id = args.required<std::string>("id");
  // Addresses one update by its own id, with no workspace; marking all of them goes through the
  // OpsContext with a workspace id instead.
  return store_job([id](const JobContext& cx) { return mark_notification_read(cx.store, id); });
}

Plan mark_all_updates_read(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([workspace_id](OpsContext& ops) { return mark_inbox_read(ops, workspace_id); });
}

// The texts are the names a call must use, and a handler missing from this table cannot be reached
// by name.
constexpr Command kLabelCommentCommands[] = {
    {"create_label", CommandKind::Async, create_label},
    {"delete_label", CommandKind::Async, delete_label},
    {"add_comment", CommandKind::Async, add_comment},
    {"delete_comment", CommandKind::Async, delete_comment},
    {"set_following", CommandKind::Async, set_following},
    {"list_updates", CommandKind::Async, list_updates},
    {"unread_updates", CommandKind::Async, unread_updates},
    {"mark_update_read", CommandKind::Async, mark_update_read},
    {"mark_all_updates_read", CommandKind::Async, mark_all_updates_read},
};

}  // namespace

// The table has static storage, so the returned span never dangles.
std::span<const Command> label_comment_commands() { return kLabelCommentCommands; }

}  // namespace wenlo::commands
