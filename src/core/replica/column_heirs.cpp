#include "core/replica/column_heirs.hpp"

#include <set>

#include "core/base/try.hpp"
#include "core/sqlite/query.hpp"
#include "core/replica/remote_sets.hpp"

namespace wenlo {

namespace {

Result<std::optional<std::string>> first_column(sqlite::Connection& conn, std::string_view team_id,
                                                std::string_view leaving) {
  return query_first(conn,
                     "SELECT id FROM workflow_states WHERE team_id = ?1 AND id <> ?2 ORDER BY position, id LIMIT 1",
                     text_column, team_id, leaving);
}

}  // namespace

Result<std::optional<std::string>> nearest_column(sqlite::Connection& conn, std::string_view team_id,
                                                  std::string_view column_id, std::string_view kind) {
  return query_first(conn,
                     "SELECT id FROM workflow_states WHERE team_id = ?1 AND id <> ?2 "
                     "ORDER BY (kind = ?3) DESC, position, id LIMIT 1",
                     text_column, team_id, column_id, kind);
}

Result<std::optional<std::string>> column_heir(sqlite::Connection& conn, std::string_view column_id,
                                               std::string_view team_id, std::string_view leaving) {
  std::set<std::string> seen{std::string(leaving)};
  std::string at(column_id);
  while (seen.insert(at).second) {
    switch (TRY(row_presence(conn, "workflow_states", at))) {
      case RowPresence::Here: {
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
    if (!heir || !*heir) break;
    at = **heir;
  }
  return first_column(conn, team_id, leaving);
}

Result<std::optional<Hlc>> column_deleted_at(sqlite::Connection& conn, std::string_view column_id) {
  return query_first(
      conn,
      "SELECT hlc_wall, hlc_counter, device_id FROM sync_tombstones WHERE entity = 'workflow_states' "
      "AND entity_id = ?1",
      [](const sqlite::Row& r) -> Result<Hlc> { return Hlc{TRY(r.integer(0)), TRY(r.uint32(1)), TRY(r.text(2))}; },
      column_id);
}

}  // namespace wenlo
