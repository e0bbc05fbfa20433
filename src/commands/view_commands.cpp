// Saved views, and evaluating a view over a team's open tasks.
#include <optional>
#include <string>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "core/records/views.hpp"
#include "ops/optional_text.hpp"
#include "ops/view_ops.hpp"

namespace wenlo::commands {

namespace {

// Lists by workspace and takes no team, although a view may be created with one.
Plan list_views(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([=](OpsContext& ctx) { return load_views(ctx.store, workspace_id); });
}

Plan create_view(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  // The team is optional here: a view can be saved without one, and the absence reaches
  // create_user_view as such.
  auto team_id = args.optional<std::string>("teamId");
  auto name = args.required<std::string>("name");
  auto spec = args.required<ViewSpec>("spec");
  return ops_job([=](OpsContext& ctx) { return create_user_view(ctx, workspace_id, view_of(team_id), name, spec); });
}

// Name and spec are each optional, so a page can send one without the other. A missing value is
// passed on as missing and not replaced by an empty one.
Plan update_view(Args& args) {
  auto id = args.required<std::string>("id");
  auto name = args.optional<std::string>("name");
  auto spec = args.optional<ViewSpec>("spec");
  // The name's view is taken from the captured copy and is used only during this call, while the
  // job still holds the string.
  return ops_job([=](OpsContext& ctx) { return update_view(ctx.store, id, view_of(name), spec); });
}

Plan delete_view(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return delete_view(ctx.store, id); });
}

// The spec itself is sent, not the id of a saved view, so a view can be run before it is saved.
// The team is required here, unlike in create_view.
Plan run_view(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  auto team_id = args.required<std::string>("teamId");
  auto spec = args.required<ViewSpec>("spec");
  return ops_job([=](OpsContext& ctx) { return run_view_query(ctx, workspace_id, team_id, spec); });
}

constexpr Command kViewCommands[] = {
    {"list_views", CommandKind::Async, list_views},
    {"create_view", CommandKind::Async, create_view},
    {"update_view", CommandKind::Async, update_view},
    {"delete_view", CommandKind::Async, delete_view},
    {"run_view", CommandKind::Async, run_view},
};

}  // namespace

// Gives other files the table without exposing the handlers themselves.
std::span<const Command> view_commands() { return kViewCommands; }

}  // namespace wenlo::commands
