/*
 * Finds the column that takes over the tasks of a deleted one. column_heir follows the heirs named
 * in the tombstones until it meets a column that is here, and nearest_column picks a replacement
 * from the team's columns directly. Both fall back on standing_column, which may insert and
 * journal a new row, so a call that looks like a read can write.
 */
#include "core/replica/column_heirs.hpp"

#include <set>

#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/position/order_key.hpp"
#include "core/sqlite/query.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/remote_sets.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

// Devices that each still saw another column can delete every column of a
// team between them. The team then gets one column back, the same row on
// every device: its id comes from the team's (the next one when an earlier
// went too), it is journalled, and the tasks with nowhere to go land there
// alike everywhere. nullopt while the team has not arrived.
Result<std::optional<std::string>> standing_column(sqlite::Connection& conn, std::string_view team_id,
                                                   std::string_view leaving) {
  // The workspace is needed for the journal entry, and a missing team ends the call before
  // anything is written.
  auto workspace = TRY(query_first(conn, "SELECT workspace_id FROM teams WHERE id = ?1", text_column, team_id));
  if (!workspace) return std::optional<std::string>();
  for (int n = 0;; ++n) {
    std::string id = name_uuid("standing column " + std::to_string(n) + " of team " + std::string(team_id));
    // The column being deleted may itself be a standing column. If it is number 0, the loop goes
    // on to number 1.
    if (id == leaving) continue;
    switch (TRY(row_presence(conn, "workflow_states", id))) {
      case RowPresence::Here: return std::optional<std::string>(id);
      case RowPresence::Deleted: continue;
      // Leaves the switch, not the loop: an id neither here nor deleted is free, and the row is
      // made below.
      case RowPresence::NotYet: break;
    }
    const std::string position = TRY(order_key_between(std::nullopt, std::nullopt));
    constexpr std::string_view kName = "To do", kKind = "unstarted", kColor = "#6b7280";
    TRY(run_sql(conn,
                "INSERT INTO workflow_states (id, team_id, name, kind, color, position, icon) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, '')",
                id, team_id, kName, kKind, kColor, position));
    // The same values as the row just inserted, under their journal keys. A column added to the
    // INSERT must be added here too, or other devices receive a different row.
    std::vector<FieldOp> fields;
    for (auto [key, value] : {std::pair<std::string_view, std::string_view>{"teamId", team_id},
                              {"kind", kKind}, {"name", kName}, {"color", kColor}, {"position", position},
                              {"icon", ""}})
      fields.push_back(FieldOp{std::string(key), json::Value(std::string(value)), {}});
    TRY(journal_local_op(conn, *workspace, "workflow_states", id, OpKind::Insert, std::move(fields)));
    return std::optional<std::string>(std::move(id));
  }
}

// The team's first column but `leaving`, or its standing column when none is left.
Result<std::optional<std::string>> first_column(sqlite::Connection& conn, std::string_view team_id,
                                                std::string_view leaving) {
  auto first = TRY(query_first(
      conn, "SELECT id FROM workflow_states WHERE team_id = ?1 AND id <> ?2 ORDER BY position, id LIMIT 1",
      text_column, team_id, leaving));
  if (first) return first;
  return standing_column(conn, team_id, leaving);
}

}  // namespace

Result<std::optional<std::string>> nearest_column(sqlite::Connection& conn, std::string_view team_id,
                                                  std::string_view column_id, std::string_view kind) {
  // SQLite gives a comparison as 1 or 0, so descending order puts columns of the wanted kind
  // first. Another kind is still taken when the team has none of that one.
  auto nearest = TRY(query_first(conn,
                                 "SELECT id FROM workflow_states WHERE team_id = ?1 AND id <> ?2 "
                                 "ORDER BY (kind = ?3) DESC, position, id LIMIT 1",
                                 text_column, team_id, column_id, kind));
  if (nearest) return nearest;
  return standing_column(conn, team_id, column_id);
}

Result<std::optional<std::string>> column_heir(sqlite::Connection& conn, std::string_view column_id,
                                               std::string_view team_id, std::string_view leaving) {
  // Starting with `leaving` in the set makes the walk stop if an heir leads back to it. When A
  // names B and B names A, the second insert of A fails and the team's first column is taken.
  // Asking for the heir of `leaving` itself skips the loop at once.
  std::set<std::string> seen{std::string(leaving)};
  std::string at(column_id);
  while (seen.insert(at).second) {
    switch (TRY(row_presence(conn, "workflow_states", at))) {
      case RowPresence::Here: {
        // The column found may belong to another team, and then the wanted team's own first column
        // answers instead.
        auto same = TRY(query_first(conn, "SELECT 1 FROM workflow_states WHERE id = ?1 AND team_id = ?2",
                                    integer_column, at, team_id));
        if (same) return std::optional<std::string>(at);
        return first_column(conn, team_id, leaving);
      }
      case RowPresence::NotYet: return std::optional<std::string>();
      case RowPresence::Deleted: break;
    }
    auto heir = TRY(query_first(conn,
                                "SELECT heir_id FROM sync_tombstones WHERE entity = 'workflow_states' "
                                "AND entity_id = ?1",
                                optional_text_column, at));
    // The outer optional is a missing tombstone and the inner one a tombstone without an heir;
    // either ends the walk.
    if (!heir || !*heir) break;
    at = **heir;
  }
  return first_column(conn, team_id, leaving);
}

Result<std::optional<Hlc>> column_deleted_at(sqlite::Connection& conn, std::string_view column_id) {
  // The three parts together make the clock that orders the delete against other changes. No
  // tombstone gives nullopt.
  return query_first(
      conn,
      "SELECT hlc_wall, hlc_counter, device_id FROM sync_tombstones WHERE entity = 'workflow_states' "
      "AND entity_id = ?1",
      [](const sqlite::Row& r) -> Result<Hlc> { return Hlc{TRY(r.integer(0)), TRY(r.uint32(1)), TRY(r.text(2))}; },
      column_id);
}

}  // namespace wenlo
