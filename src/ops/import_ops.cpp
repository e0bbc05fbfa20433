/*
 * Turns the text of an import into tasks of one team. The text is parsed first, then the acting
 * user is resolved and the target checked, and only then does file_import write. Its outcome
 * carries a count and an optional failure, which decide between the plain error, a
 * partial-progress error and the number of rows.
 */
#include "core/records/columns.hpp"
#include "core/records/import.hpp"
#include "core/records/teams.hpp"
#include "ops/import_ops.hpp"

#include <algorithm>

#include "core/base/try.hpp"
#include "core/import/import_table.hpp"
#include "core/store/store.hpp"

namespace wenlo {
namespace {

constexpr std::string_view kNoImportColumn = "This team has no columns to import into.";
constexpr std::string_view kForeignImportColumn = "A status is mapped to a column this team doesn't have.";

Status check_import_target(const Store& store, const ApplyImportArgs& args) {
  const Team team = TRY(load_team(store, args.team_id));
  if (team.workspace_id != args.workspace_id) return fail(not_found_error("team", args.team_id));
  const auto columns = TRY(load_columns(store, args.team_id));
  const auto is_unstarted = [](const WorkflowState& c) { return c.kind == StateKind::Unstarted; };
  if (std::none_of(columns.begin(), columns.end(), is_unstarted)) return fail(invalid_error(kNoImportColumn));
  // Only the column ids are checked, not the status names; an empty map passes.
  for (const auto& [status, column_id] : args.status_map) {
    const auto ours = [&](const WorkflowState& c) { return c.id == column_id; };
    if (std::none_of(columns.begin(), columns.end(), ours)) return fail(invalid_error(kForeignImportColumn));
  }
  return {};
}

CoreError after_some_filed(const CoreError& error, std::size_t filed, std::size_t total) {
  // With 3 of 10 filed, the text starts "Filed 3 of 10 tasks, then: ". The result is an invalid
  // error whatever kind the cause had.
  return invalid_error("Filed " + std::to_string(filed) + " of " + std::to_string(total) +
                       " tasks, then: " + error.display() + " Leave out the rows already filed before trying again.");
}

}  // namespace

Result<std::uint64_t> apply_tracker_import(OpsContext& ctx, const ApplyImportArgs& args) {
  const ImportPreview preview = parse_import_table(args.text);
  const std::string actor = TRY(acting_user_id(ctx));
  // Nothing to file is a success of 0, answered before the team or the status map is looked at.
  if (preview.tasks.empty()) return 0;
  TRY(check_import_target(ctx.store, args));
  ImportOutcome outcome = file_import(ctx.store, args.workspace_id, args.team_id, actor, preview, args.status_map);
  if (outcome.failure && outcome.filed == 0) return fail(std::move(*outcome.failure));
  if (outcome.failure) return fail(after_some_filed(*outcome.failure, outcome.filed, preview.tasks.size()));
  return preview.tasks.size();
}

}  // namespace wenlo
