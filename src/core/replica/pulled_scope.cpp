/*
 * Sorts pulled changes into those that may be applied and a count of the others, without writing
 * anything. The local user's id is read once, then each change is judged by its kind, the
 * workspace it names and the workspace its row already has here. Kept changes stay in their pulled
 * order.
 */
#include "core/replica/pulled_scope.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>

#include "core/base/try.hpp"
#include "core/sqlite/query.hpp"
#include "core/store/settings.hpp"
#include "core/replica/entity_specs.hpp"

namespace wenlo {

namespace {

// The workspace a stored row belongs to, for kinds that name it.
Result<std::optional<std::string>> stored_workspace(sqlite::Connection& conn, const EntitySpec& spec,
                                                    const std::string& id) {
  if (std::ranges::find(spec.references, "workspaceId", &EntityRef::key) == spec.references.end())
    return std::optional<std::string>{};
  return query_first(conn, "SELECT workspace_id FROM " + std::string(spec.table) + " WHERE id = ?1", text_column, id);
}

Result<bool> may_touch(sqlite::Connection& conn, const SyncOp& op, const std::optional<std::string>& local_user) {
  const EntitySpec* spec = find_entity_spec(op.entity);
  // No client journals a workspace: its row is made when linking, here.
  if (!spec || spec->table == "workspaces") return false;
  // Users are judged by id alone, without the workspace checks below; with no local user stored,
  // every user row passes.
  if (spec->table == "users") return !local_user || op.entity_id != *local_user;
  // A change may set only the workspace it is marked with, so it cannot move a row to another one.
  // A null or other non-string value is refused too.
  for (const FieldOp& f : op.fields)
    if (f.field == "workspaceId" && !(f.value->is_string() && f.value->get<std::string>() == op.workspace_id))
      return false;
  auto stored = TRY(stored_workspace(conn, *spec, op.entity_id));
  // No stored workspace means the row is not here yet or its kind has none; both pass.
  return !stored || *stored == op.workspace_id;
}

}  // namespace

Result<ScopedOps> scope_pulled_ops(sqlite::Connection& conn, std::vector<SyncOp> pulled) {
  auto local_user = TRY(query_first(conn, "SELECT value FROM settings WHERE key = ?1", text_column,
                                    std::string(setting::kLocalUserId)));
  ScopedOps out;
  for (SyncOp& op : pulled) {
    if (TRY(may_touch(conn, op, local_user))) {
      out.kept.push_back(std::move(op));
    } else {
      ++out.refused;
    }
  }
  return out;
}

}  // namespace wenlo
