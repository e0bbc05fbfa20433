#include "core/store/settings.hpp"

#include "core/model/workspace.hpp"
#include "core/store/row_mappers.hpp"
#include "core/util/random.hpp"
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
  auto st = conn.prepare_cached("SELECT value FROM settings WHERE key = ?1");
  if (!st) return fail(st.error());
  if (auto s = st->bind(1, key); !s) return fail(s.error());
  return st->first([](const sqlite::Row& r) { return r.text(0); });
}

Status write_setting(sqlite::Connection& conn, std::string_view key, std::string_view value) {
  auto st = conn.prepare_cached(
      "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (!st) return fail(st.error());
  if (auto s = st->bind_all(key, value); !s) return s;
  return st->run();
}

Result<std::optional<std::string>> read_setting(const Store& store, std::string_view key) {
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  return read_setting(lock->conn(), key);
}

Status write_setting(const Store& store, std::string_view key, std::string_view value) {
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  return write_setting(lock->conn(), key, value);
}

Status write_project_folder(const Store& store, std::string_view project_id, std::optional<std::string_view> folder) {
  std::string key = setting::project_folder(project_id);
  std::string_view trimmed = folder ? trim_white_space(*folder) : std::string_view();
  if (!trimmed.empty()) return write_setting(store, key, trimmed);
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  auto st = lock->conn().prepare_cached("DELETE FROM settings WHERE key = ?1");
  if (!st) return fail(st.error());
  if (auto s = st->bind(1, key); !s) return s;
  return st->run();
}

Result<std::string> ensure_device_id(sqlite::Connection& conn) {
  {
    auto st = conn.prepare_cached("SELECT value FROM settings WHERE key = 'device_id'");
    if (!st) return fail(st.error());
    auto found = st->first([](const sqlite::Row& r) { return r.text(0); });
    if (!found) return fail(found.error());
    if (*found) return std::move(**found);
  }
  std::string id = new_uuid_v4();
  auto st = conn.prepare_cached("INSERT INTO settings (key, value) VALUES ('device_id', ?1)");
  if (!st) return fail(st.error());
  if (auto s = st->bind(1, id); !s) return fail(s.error());
  if (auto s = st->run(); !s) return fail(s.error());
  return id;
}

Result<std::vector<Workspace>> load_workspaces(const Store& store) {
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  auto st = lock->conn().prepare_cached("SELECT * FROM workspaces ORDER BY name, id");
  if (!st) return fail(st.error());
  return st->all(row_to_workspace);
}

}  // namespace wenlo
