/*
 * Looks up which workspace holds a row and compares it with the workspace the caller names. One
 * table pairs each kind of row with its SELECT, its entity word and its refusal text, so the check
 * itself needs no branch per kind.
 */
#include "core/records/workspace_checks.hpp"

#include "core/store/query.hpp"

namespace wenlo {

namespace {

struct WorkspaceRowCheck {
  std::string_view sql;
  const char* entity;
  std::string_view elsewhere;
};

// Indexed by the value of WorkspaceRow, so the rows must keep the enum's order and a new kind
// needs its row at the same place.
constexpr WorkspaceRowCheck kWorkspaceRowChecks[] = {
    {"SELECT workspace_id FROM teams WHERE id = ?1", "team", "That team is in a different workspace."},
    {"SELECT workspace_id FROM templates WHERE id = ?1", "template", "That template is in a different workspace."},
    {"SELECT workspace_id FROM projects WHERE id = ?1", "project", "That project is in a different workspace."},
    {"SELECT workspace_id FROM labels WHERE id = ?1", "tag", "That tag is in a different workspace."},
    {"SELECT workspace_id FROM issues WHERE id = ?1", "task", "That task is in a different workspace."},
};

}  // namespace

Status require_in_workspace(sqlite::Connection& conn, WorkspaceRow row, std::string_view id,
                            std::string_view workspace_id) {
  const auto& check = kWorkspaceRowChecks[static_cast<std::size_t>(row)];
  // No value means the id is not stored, which is told apart from a row held by another workspace.
  auto owner = TRY(query_first(conn, check.sql, text_column, id));
  if (!owner) return fail(not_found_error(check.entity, id));
  if (*owner != workspace_id) return fail(invalid_error(check.elsewhere));
  return {};
}

}  // namespace wenlo
