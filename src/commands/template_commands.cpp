// Templates, filing a task from one, and repeating work built on them.
#include <string>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "core/model/planning.hpp"
#include "core/records/recurrences.hpp"
#include "core/records/templates.hpp"
#include "ops/cycle_ops.hpp"
#include "ops/optional_text.hpp"

namespace wenlo::commands {

namespace {

// Loads by workspace alone, so the page gets the templates without having to name a team.
Plan list_templates(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([=](OpsContext& ctx) { return load_templates(ctx.store, workspace_id); });
}

Plan create_template(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  // The team may be left out, unlike the workspace, name and payload; its absence is kept in the
  // optional and passed on.
  auto team_id = args.optional<std::string>("teamId");
  auto name = args.required<std::string>("name");
  auto payload = args.required<IssueTemplate>("payload");
  // view_of is called inside the job so that it looks at the job's own copy of `team_id`. A view
  // made in the handler would point at a local that is gone when the job runs.
  return ops_job(
      [=](OpsContext& ctx) { return create_template(ctx.store, workspace_id, view_of(team_id), name, payload); });
}

Plan delete_template(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return delete_template(ctx.store, id); });
}

// Needs both ids, as the task is filed in the team given here and not in one read from the
// template by this handler. The ops context is passed whole, since filing is more than a store
// read.
Plan create_issue_from_template(Args& args) {
  auto template_id = args.required<std::string>("templateId");
  auto team_id = args.required<std::string>("teamId");
  return ops_job([=](OpsContext& ctx) { return issue_from_template(ctx, template_id, team_id); });
}

Plan list_recurrences(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([=](OpsContext& ctx) { return load_recurrences(ctx.store, workspace_id); });
}

Plan create_recurrence(Args& args) {
  // Everything about the recurrence comes in one object under the key "args", not as separate
  // keys.
  auto recurrence = args.required<CreateRecurrenceArgs>("args");
  return ops_job([=](OpsContext& ctx) { return schedule_recurrence(ctx, recurrence); });
}

// Takes the wanted state and does not flip the current one, so sending the same request twice asks
// for the same result.
Plan set_recurrence_enabled(Args& args) {
  auto id = args.required<std::string>("id");
  auto enabled = args.required<bool>("enabled");
  return ops_job([=](OpsContext& ctx) { return set_recurrence_enabled(ctx.store, id, enabled); });
}

// Works on the recurrence's id only; no template is named or passed on here.
Plan delete_recurrence(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return delete_recurrence(ctx.store, id); });
}

// A handler left out of this table would compile but could not be reached by any caller.
constexpr Command kTemplateCommands[] = {
    {"list_templates", CommandKind::Async, list_templates},
    {"create_template", CommandKind::Async, create_template},
    {"delete_template", CommandKind::Async, delete_template},
    {"create_issue_from_template", CommandKind::Async, create_issue_from_template},
    {"list_recurrences", CommandKind::Async, list_recurrences},
    {"create_recurrence", CommandKind::Async, create_recurrence},
    {"set_recurrence_enabled", CommandKind::Async, set_recurrence_enabled},
    {"delete_recurrence", CommandKind::Async, delete_recurrence},
};

}  // namespace

// The rows are constant and live as long as the program, so the returned span needs no owner.
std::span<const Command> template_commands() { return kTemplateCommands; }

}  // namespace wenlo::commands
