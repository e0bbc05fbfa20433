// Workspaces, teams and team membership. Of these writes only a team's are
// journalled: its insert with its default columns, its new name, its delete.
#include <nlohmann/json.hpp>

#include "core/model/workspace.hpp"
#include "core/store/columns.hpp"
#include "core/store/current_time.hpp"
#include "core/store/issue_queries.hpp"
#include "core/store/journal.hpp"
#include "core/store/query.hpp"
#include "core/store/row_journal.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kTeamEntity = "teams";

Result<Workspace> insert_workspace(const Store& store, Workspace w) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Result<Workspace> {
    if (auto s = insert_workspace_row(conn, w); !s) return fail(s.error());
    // The lambda holds w by reference, so it can be moved out once the row has been written.
    return std::move(w);
  });
}

// Reads through the caller's connection, so inside a transaction it also sees that transaction's
// own uncommitted writes. rename_team depends on this for its second read.
Result<Team> query_team_by_id(sqlite::Connection& conn, std::string_view id) {
  return require_row(query_first(conn, "SELECT * FROM teams WHERE id = ?1", row_to_team, id),
                     not_found_error("team", id));
}

Status insert_team(sqlite::Connection& conn, const Team& t) {
  return run_sql(conn,
                 "INSERT INTO teams (id, workspace_id, name, key, icon, color, next_issue_number, created_at, "
                 "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                 t.id, t.workspace_id, t.name, t.key, t.icon, t.color, t.next_issue_number, t.created_at,
                 t.updated_at);
}

// team_id, user_id, joined_at.
Result<TeamMember> row_to_team_member(const sqlite::Row& row) {
  // Columns are read by position, so a query that uses this mapper must select them in this order.
  auto team_id = row.text(0);
  if (!team_id) return fail(team_id.error());
  auto user_id = row.text(1);
  if (!user_id) return fail(user_id.error());
  auto joined_at = row.timestamp(2);
  if (!joined_at) return fail(joined_at.error());
  return TeamMember{std::move(*team_id), std::move(*user_id), *joined_at};
}

}  // namespace

Workspace new_workspace(std::string id, std::string_view name, std::string slug) {
  Workspace w;
  w.id = std::move(id);
  w.name = name;
  w.slug = std::move(slug);
  w.created_at = current_time();
  // Copied instead of reading the clock again, so a new workspace has exactly equal times.
  w.updated_at = w.created_at;
  return w;
}

// Derives the slug from the id alone, so the same id always gives the same slug. The hyphens go
// first and then eight code points are kept: "ab-cd-ef-gh-ij" becomes "abcdefghij" and then
// "joined-abcdefgh". Counting code points instead of bytes keeps a multi-byte character whole.
std::string joined_workspace_slug(std::string_view id) {
  std::string plain;
  for (char c : id)
    if (c != '-') plain += c;
  return "joined-" + std::string(code_point_prefix(plain, 8));
}

Status insert_workspace_row(sqlite::Connection& conn, const Workspace& w) {
  return run_sql(conn,
                 "INSERT INTO workspaces (id, name, slug, icon, e2ee_enabled, created_at, updated_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 w.id, w.name, w.slug, w.icon, w.e2ee_enabled, w.created_at, w.updated_at);
}

Result<Workspace> Store::create_workspace(std::string_view name, std::string_view slug) const {
  return insert_workspace(*this, new_workspace(new_uuid_v4(), name, std::string(slug)));
}

// A workspace that is already stored comes back as it is, so name and the derived slug only count
// when a new row is made.
Result<Workspace> Store::ensure_workspace(std::string_view id, std::string_view name) const {
  if (auto stored = load_workspace(id)) return stored;
  return insert_workspace(*this, new_workspace(std::string(id), name, joined_workspace_slug(id)));
}

Result<Workspace> Store::load_workspace(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    return require_row(query_first(conn, "SELECT * FROM workspaces WHERE id = ?1", row_to_workspace, id),
                       not_found_error("workspace", id));
  });
}

Result<Team> Store::create_team(std::string_view workspace_id, std::string_view name, std::string_view key) const {
  // The key is checked before the transaction opens, so a refused key costs no write lock and
  // leaves nothing behind.
  auto normalized = normalize_team_key(key);
  if (!normalized) return fail(normalized.error());
  Team team;
  team.id = new_uuid_v4();
  team.workspace_id = workspace_id;
  team.name = name;
  team.key = std::move(*normalized);
  team.next_issue_number = 1;
  team.created_at = current_time();
  team.updated_at = team.created_at;

  // The team, its default columns and their journal entries share one transaction: a failure at
  // any step removes them all, so the journal never tells of a team that was not stored.
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<Team> {
    if (auto s = insert_team(conn, team); !s) return fail(s.error());
    // The team is journalled ahead of its columns, which belong to it. With n default columns this
    // gives n + 1 entries, the team's first.
    if (auto s = journal_insert(conn, team.workspace_id, kTeamEntity, team.id, team_to_json_value(team)); !s)
      return fail(s.error());
    auto columns = insert_default_columns(conn, team);
    if (!columns) return fail(columns.error());
    for (const WorkflowState& c : *columns) {
      if (auto s = journal_insert(conn, team.workspace_id, "workflow_states", c.id, workflow_state_to_json_value(c));
          !s)
        return fail(s.error());
    }
    return team;
  });
}

Result<Team> Store::rename_team(std::string_view id, std::string_view name) const {
  // "  Core  " is stored as "Core", while a name of white space alone becomes empty and is
  // refused. This comes before the lookup, so a blank name is reported even for an id that does
  // not exist.
  std::string trimmed(trim_white_space(name));
  if (trimmed.empty()) return fail(invalid_error("A team needs a name."));
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<Team> {
    // The whole row is read before and after the UPDATE in the same transaction, so the two JSON
    // forms given to journal_update differ only by what this rename did.
    auto before = query_team_by_id(conn, id);
    if (!before) return fail(before.error());
    auto n = execute(conn, "UPDATE teams SET name = ?2, updated_at = ?3 WHERE id = ?1", id, trimmed, current_time());
    if (!n) return fail(n.error());
    if (*n == 0) return fail(not_found_error("team", id));
    auto after = query_team_by_id(conn, id);
    if (!after) return fail(after.error());
    if (auto s = journal_update(conn, after->workspace_id, kTeamEntity, id, team_to_json_value(*before),
                                team_to_json_value(*after));
        !s)
      return fail(s.error());
    return std::move(*after);
  });
}

Status Store::delete_team(std::string_view id) const {
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Status {
    // Read before the delete, because the journal entry needs the workspace and the row will be
    // gone afterwards. The outer result is a failed read; an empty inner value means there is no
    // such team.
    auto workspace_id = query_team_workspace(conn, id);
    if (!workspace_id) return fail(workspace_id.error());
    // Deleting an unknown team succeeds and leaves no journal entry or tombstone, so a repeated
    // delete does no harm. delete_view answers not found in the same case.
    if (!*workspace_id) return {};
    if (auto s = record_delete_op(conn, **workspace_id, kTeamEntity, id); !s) return s;
    // Columns, tasks and all that hangs on them go by the schema's cascades.
    return run_sql(conn, "DELETE FROM teams WHERE id = ?1", id);
  });
}

Result<std::vector<Team>> Store::load_teams(std::string_view workspace_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // The id settles the order of teams with equal keys, so the list comes out the same on each
    // load.
    return query_all(conn, "SELECT * FROM teams WHERE workspace_id = ?1 ORDER BY key, id", row_to_team, workspace_id);
  });
}

Result<Team> Store::load_team(std::string_view id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) { return query_team_by_id(conn, id); });
}

Status Store::add_team_member(std::string_view team_id, std::string_view user_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // With OR IGNORE, adding someone who is already a member succeeds and keeps their first
    // joined_at.
    return run_sql(conn, "INSERT OR IGNORE INTO team_members (team_id, user_id, joined_at) VALUES (?1, ?2, ?3)",
                   team_id, user_id, current_time());
  });
}

Status Store::remove_team_member(std::string_view team_id, std::string_view user_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // Removing someone who is not a member matches no row and still succeeds.
    return run_sql(conn, "DELETE FROM team_members WHERE team_id = ?1 AND user_id = ?2", team_id, user_id);
  });
}

Result<std::vector<TeamMember>> Store::load_team_members(std::string_view team_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // The columns are named one by one because row_to_team_member reads them by position. Members
    // who joined at the same time are ordered by user_id.
    return query_all(conn,
                     "SELECT team_id, user_id, joined_at FROM team_members WHERE team_id = ?1 "
                     "ORDER BY joined_at, user_id",
                     row_to_team_member, team_id);
  });
}

}  // namespace wenlo
