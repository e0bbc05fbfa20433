// Filing, changing, moving, deleting, listing and opening tasks, their tags
// and their links.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "commands/store_job.hpp"
#include "core/base/try.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "ops/task_ops.hpp"

namespace wenlo::commands {

namespace {

// The job captures its own copy of the decoded input, so it no longer depends on `args` once the
// plan is returned.
Plan create_issue(Args& args) {
  auto input = args.required<CreateIssueArgs>("args");
  return ops_job([input](OpsContext& ops) { return create_issue_with_tags(ops, input); });
}

Plan update_issue(Args& args) {
  auto input = args.required<UpdateIssueArgs>("args");
  return ops_job([input](OpsContext& ops) { return apply_issue_changes(ops, input); });
}

// The whole move is read as one object under the key "args", as with create and update, and is
// passed on unchanged.
Plan move_issue(Args& args) {
  auto input = args.required<MoveIssueArgs>("args");
  return ops_job([input](OpsContext& ops) { return place_issue(ops, input); });
}

Plan delete_issue(Args& args) {
  auto id = args.required<std::string>("id");
  // The inner delete_issue is not this handler: its arguments, a store and an id, select the
  // overload that works on records. It needs only the store, hence store_job and not ops_job.
  return store_job([id](const JobContext& cx) { return delete_issue(cx.store, id); });
}

Plan list_issues(Args& args) {
  auto team_id = args.required<std::string>("teamId");
  return store_job([team_id](const JobContext& cx) { return load_team_issues(cx.store, team_id); });
}

// Unlike the list above, the detail is loaded through the ops context, so this has to be an
// ops_job.
Plan issue_detail(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([id](OpsContext& ops) { return load_issue_detail(ops, id); });
}

// The graph asks once for every task it shows, not once per task.
Plan issue_relations(Args& args) {
  auto ids = args.required<std::vector<std::string>>("ids");
  // The return type is spelled out so that the plain vector at the end becomes a Result. store_job
  // tests the outcome for failure and reads its value type, which a bare vector does not offer.
  return store_job([ids](const JobContext& cx) -> Result<std::vector<RelationEdge>> {
    auto links = TRY(load_relations_among(cx.store, ids));
    std::vector<RelationEdge> edges;
    edges.reserve(links.size());
    // The ids are moved out of `links`, which is not read again. Each link gives one edge in the
    // same order, so a link from A to B becomes {A, B, kind}; no links give an empty list.
    for (IssueLink& link : links) edges.push_back({std::move(link.from_issue_id), std::move(link.to_issue_id), link.kind});
    return edges;
  });
}

// Takes the whole list of ids in one call and answers with a list, so a page holding many ids
// needs a single job.
Plan existing_issue_ids(Args& args) {
  auto ids = args.required<std::vector<std::string>>("ids");
  return ops_job(
      [ids](OpsContext& ops) { return filter_existing_issue_ids(ops, ids); });
}

Plan set_issue_labels(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  auto label_ids = args.required<std::vector<std::string>>("labelIds");
  // Resolves by its three arguments to the records function of the same name, not back to this
  // handler.
  return ops_job([issue_id, label_ids](OpsContext& ops) { return set_issue_labels(ops.store, issue_id, label_ids); });
}

// A link between two tasks, as the three keys every link command reads.
struct LinkArgs {
  std::string from;
  std::string to;
  // Kept as the text the page sent; this file does not check it, and the link operations receive
  // it as it is.
  std::string kind;
};

// Shared by linking and unlinking, so both read the same keys and a link can be removed with the
// arguments that made it.
LinkArgs read_link(Args& args) {
  LinkArgs link;
  link.from = args.required<std::string>("from");
  link.to = args.required<std::string>("to");
  link.kind = args.required<std::string>("kind");
  return link;
}

// read_link runs in the capture, while the handler is still active and `args` is valid. Calling it
// inside the lambda body would read the arguments only when the job runs.
Plan link_issues(Args& args) {
  return ops_job(
      [link = read_link(args)](OpsContext& ops) { return add_issue_link(ops, link.from, link.to, link.kind); });
}

// Passes from, to and kind in the same order as link_issues. All three are strings, so the
// compiler would not notice a swap.
Plan unlink_issues(Args& args) {
  return ops_job(
      [link = read_link(args)](OpsContext& ops) { return remove_issue_link(ops, link.from, link.to, link.kind); });
}

// The names are the commands' public keys. The sticky-notes program picks create_issue,
// update_issue, delete_issue and existing_issue_ids from here by name, so a rename must be made in
// its list as well.
constexpr Command kTaskCommands[] = {
    {"create_issue", CommandKind::Async, create_issue},
    {"update_issue", CommandKind::Async, update_issue},
    {"move_issue", CommandKind::Async, move_issue},
    {"delete_issue", CommandKind::Async, delete_issue},
    {"list_issues", CommandKind::Async, list_issues},
    {"issue_detail", CommandKind::Async, issue_detail},
    {"issue_relations", CommandKind::Async, issue_relations},
    {"existing_issue_ids", CommandKind::Async, existing_issue_ids},
    {"set_issue_labels", CommandKind::Async, set_issue_labels},
    {"link_issues", CommandKind::Async, link_issues},
    {"unlink_issues", CommandKind::Async, unlink_issues},
};

}  // namespace

// Points into the constant table, so callers may keep the span without copying the commands.
std::span<const Command> task_commands() { return kTaskCommands; }

}  // namespace wenlo::commands
