// Workspaces, teams and team membership. Of these writes only a team's are
// journalled: its insert with its default columns, its new name, its delete.
#include "core/records/teams.hpp"

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/workspace.hpp"
#include "core/model/workspace_fields.hpp"
#include "core/records/columns.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/records/required_name.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/records/workspaces.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {

namespace {

// Every journal entry about a team, from insert to delete, must carry this same name, so it is
// written once.
constexpr std::string_view kTeamEntity = "teams";

Result<Workspace> insert_workspace(const Store& store, Workspace w) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Result<Workspace> {
    TRY(insert_workspace_row(conn, w));
    // `w` belongs to the enclosing function and not to the lambda, so without the explicit move
    // the return would copy it.
    return std::move(w);
  });
}

// Takes the connection and not the store, so it can run inside a transaction that is already open,
// as `rename_team` needs.
Result<Team> query_team_by_id(sqlite::Connection& conn, std::string_view id) {
  return require_row(query_first(conn, "SELECT * FROM teams WHERE id = ?1", row_to_team, id),
                     not_found_error("team", id));
}

}  // namespace

// Only fills the record; nothing is stored until `insert_workspace_row` gets it. Both stamps come
// from the one `now`, so a new workspace has equal creation and update times.
Workspace new_workspace(std::string id, std::string_view name, std::string slug, Timestamp now) {
  Workspace w;
  w.id = std::move(id);
  w.name = name;
  w.slug = std::move(slug);
  w.created_at = now;
  w.updated_at = w.created_at;
  return w;
}

// Drops the dashes first and then keeps eight code points: "3f2a-91bc-77de" gives
// "joined-3f2a91bc". A shorter id is used whole.
std::string joined_workspace_slug(std::string_view id) {
  std::string plain;
  for (char c : id)
    if (c != '-') plain += c;
  return "joined-" + std::string(code_point_prefix(plain, 8));
}

Status insert_workspace_row(sqlite::Connection& conn, const Workspace& w) { return insert_row(conn, w); }

Result<Workspace> create_workspace(const Store& store, std::string_view name, std::string_view slug) {
  return insert_workspace(store, new_workspace(new_uuid_v4(), name, std::string(slug), store.now()));
}

// Keeps the id it is given, where `create_workspace` makes one up. The slug is derived from that
// id, since the caller supplies none.
Result<Workspace> ensure_workspace(const Store& store, std::string_view id, std::string_view name) {
  if (auto stored = load_workspace(store, id)) return stored;
  return insert_workspace(store, new_workspace(std::string(id), name, joined_workspace_slug(id), store.now()));
}

Result<Workspace> load_workspace(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return require_row(query_first(conn, "SELECT * FROM workspaces WHERE id = ?1", row_to_workspace, id),
                       not_found_error("workspace", id));
  });
}

// Name and key are checked before the transaction, so bad input fails without writing. Team,
// default columns and their journal entries then share one transaction: the journal never tells of
// a team that was not stored.
Result<Team> create_team(const Store& store, std::string_view workspace_id, std::string_view name,
                         std::string_view key) {
  auto trimmed = TRY(required_name(name, "A team needs a name."));
  auto normalized = TRY(normalize_team_key(key));
  Team team;
  team.id = new_uuid_v4();
  team.workspace_id = workspace_id;
  team.name = std::move(trimmed);
  team.key = std::move(normalized);
  team.next_issue_number = 1;
  team.created_at = store.now();
  team.updated_at = team.created_at;

  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Team> {
    TRY(insert_row(conn, team));
    TRY(journal_insert(conn, team.workspace_id, kTeamEntity, team.id, json::to_value(team)));
    // The team's row must be in place first, as the columns belong to it. The rows answered here
    // are the ones journalled, each as its own entry after the team's.
    auto columns = TRY(insert_default_columns(conn, team));
    for (const WorkflowState& c : columns) {
      TRY(journal_insert(conn, team.workspace_id, "workflow_states", c.id, json::to_value(c)));
    }
    return team;
  });
}

Result<Team> rename_team(const Store& store, std::string_view id, std::string_view name) {
  // " Core " is stored as "Core", and a name of nothing but white space is refused. The key is not
  // touched.
  std::string trimmed(trim_white_space(name));
  if (trimmed.empty()) return fail(invalid_error("A team needs a name."));
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Team> {
    // Must be read before the UPDATE: the journal entry takes the row's old and new states, and
    // the old one is gone afterwards.
    auto before = TRY(query_team_by_id(conn, id));
    auto n = TRY(execute(conn, "UPDATE teams SET name = ?2, updated_at = ?3 WHERE id = ?1", id, trimmed, store.now()));
    if (n == 0) return fail(not_found_error("team", id));
    // Read back from the table, so that the journal and the caller both get the row as stored,
    // with its new `updated_at`.
    auto after = TRY(query_team_by_id(conn, id));
    TRY(journal_update(conn, after.workspace_id, kTeamEntity, id, json::to_value(before), json::to_value(after)));
    return after;
  });
}

// A team that does not exist counts as deleted: the answer is success and nothing is journalled,
// so the call can be repeated.
Status delete_team(const Store& store, std::string_view id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    auto workspace_id = TRY(query_team_workspace(conn, id));
    if (!workspace_id) return {};
    // The journal entry needs the workspace, which is looked up while the team still exists. Entry
    // and DELETE share the transaction, so one does not stay without the other.
    TRY(record_delete_op(conn, *workspace_id, kTeamEntity, id));
    // Columns, tasks and all that hangs on them go by the schema's cascades.
    return run_sql(conn, "DELETE FROM teams WHERE id = ?1", id);
  });
}

// Differs from `delete_team` in two answers: a missing team is NotFound, and the workspace's last
// team is refused. Counting and deleting in one transaction keeps the count true until the row is
// gone.
Status delete_team_unless_last(const Store& store, std::string_view id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    auto workspace_id = TRY(query_team_workspace(conn, id));
    if (!workspace_id) return fail(not_found_error("team", id));
    auto teams = TRY(query_first(conn, "SELECT count(*) FROM teams WHERE workspace_id = ?1", integer_column,
                                 *workspace_id));
    // The count includes the team to be deleted: 2 passes and leaves one, 1 is refused.
    if (teams.value_or(0) <= 1) return fail(invalid_error("Cannot delete the only team in a workspace."));
    TRY(record_delete_op(conn, *workspace_id, kTeamEntity, id));
    return run_sql(conn, "DELETE FROM teams WHERE id = ?1", id);
  });
}

// By key, with the id deciding between equal keys, so the order is the same on each read.
Result<std::vector<Team>> load_teams(const Store& store, std::string_view workspace_id) {
  return load_all(store, "SELECT * FROM teams WHERE workspace_id = ?1 ORDER BY key, id", row_to_team, workspace_id);
}

Result<Team> load_team(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) { return query_team_by_id(conn, id); });
}

// OR IGNORE skips a row that would break a uniqueness rule and still succeeds, so the existing row
// keeps its first `joined_at`.
Status add_team_member(const Store& store, std::string_view team_id, std::string_view user_id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return run_sql(conn, "INSERT OR IGNORE INTO team_members (team_id, user_id, joined_at) VALUES (?1, ?2, ?3)",
                   team_id, user_id, store.now());
  });
}

// The number of rows removed is not looked at: removing someone who is not a member succeeds.
Status remove_team_member(const Store& store, std::string_view team_id, std::string_view user_id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return run_sql(conn, "DELETE FROM team_members WHERE team_id = ?1 AND user_id = ?2", team_id, user_id);
  });
}

// Longest-standing members first; the user id decides between equal joining times. An unknown team
// gives an empty list.
Result<std::vector<TeamMember>> load_team_members(const Store& store, std::string_view team_id) {
  return load_all(store,
                  "SELECT team_id, user_id, joined_at FROM team_members WHERE team_id = ?1 "
                  "ORDER BY joined_at, user_id",
                  row_to_team_member, team_id);
}

}  // namespace wenlo
