/*
 * Builds setting keys, reads and writes single rows of `settings` by key, and lists the
 * workspaces. The overloads that take a connection hold the SQL; those that take a Store get its
 * connection through with_connection and hand over to them. Code already inside a transaction
 * passes its own connection, so the setting is kept or rolled back with the rest of that work.
 */
#include "core/store/settings.hpp"

#include "core/model/workspace.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

std::string setting::per_workspace(std::string_view name, std::string_view workspace_id) {
  std::string key(name);
  key += ':';
  key += workspace_id;
  return key;
}

std::string setting::project_folder(std::string_view project_id) {
  std::string key(kProjectFolderPrefix);
  key += project_id;
  return key;
}

Result<std::optional<std::string>> read_setting(sqlite::Connection& conn, std::string_view key) {
  return query_first(conn, "SELECT value FROM settings WHERE key = ?1", text_column, key);
}

Status write_setting(sqlite::Connection& conn, std::string_view key, std::string_view value) {
  // Insert and replace are one statement, so no other program can add the key between a lookup and
  // an insert.
  return run_sql(conn,
                 "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
                 "excluded.value",
                 key, value);
}

Result<std::optional<std::string>> read_setting(const Store& store, std::string_view key) {
  return with_connection(store, [&](sqlite::Connection& conn) { return read_setting(conn, key); });
}

Status write_setting(const Store& store, std::string_view key, std::string_view value) {
  return with_connection(store, [&](sqlite::Connection& conn) { return write_setting(conn, key, value); });
}

Status write_project_folder(const Store& store, std::string_view project_id, std::optional<std::string_view> folder) {
  std::string key = setting::project_folder(project_id);
  // No folder and a blank one both end as an empty view, so both reach the DELETE and an empty
  // path is never stored.
  std::string_view trimmed = folder ? trim_white_space(*folder) : std::string_view();
  if (!trimmed.empty()) return write_setting(store, key, trimmed);
  return with_connection(store,
                         [&](sqlite::Connection& conn) { return run_sql(conn, "DELETE FROM settings WHERE key = ?1", key); });
}

Result<std::vector<Workspace>> load_workspaces(const Store& store) {
  return load_all(store, "SELECT * FROM workspaces ORDER BY name, id", row_to_workspace);
}

}  // namespace wenlo
