#include "core/encryption/workspace_key.hpp"

#include "core/base/try.hpp"
#include "core/crypto/wrapping.hpp"
#include "core/json/text.hpp"
#include "core/log/log.hpp"
#include "core/model/sync.hpp"
#include "core/store/query.hpp"
#include "core/store/settings.hpp"

namespace wenlo {
namespace {

Result<std::optional<std::string>> read_present(sqlite::Connection& conn, std::string_view key) {
  auto value = TRY(read_setting(conn, key));
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The older global key, when there is one for this workspace to take over.
Result<std::optional<std::string>> older_key_of(sqlite::Connection& conn, std::string_view workspace_id) {
  const auto linked = TRY(read_setting(conn, setting::kSyncRemoteWorkspace));
  if (!linked || *linked != workspace_id) return std::nullopt;
  return read_present(conn, setting::kSyncWorkspaceKey);
}

// In one transaction: a copy written without the old one emptied would
// leave the old one to be taken over again by whichever workspace is linked
// next. Another program may have carried it over since the caller looked.
Result<std::optional<std::string>> carry_older_key_over(sqlite::Connection& conn, std::string_view workspace_id,
                                                        const std::string& key) {
  if (auto stored = TRY(read_setting(conn, key))) return stored->empty() ? std::nullopt : std::move(stored);
  auto older = TRY(older_key_of(conn, workspace_id));
  if (!older) return std::nullopt;
  TRY(write_setting(conn, key, *older));
  TRY(write_setting(conn, setting::kSyncWorkspaceKey, ""));
  log::info(log::target::kSync, "carried the workspace key over", {{"workspace", workspace_id}});
  return older;
}

}  // namespace

std::string workspace_key_setting(std::string_view workspace_id) {
  return setting::per_workspace(setting::kSyncWorkspaceKey, workspace_id);
}

Result<std::optional<std::string>> read_wrapped_workspace_key(const Store& store, std::string_view workspace_id) {
  const std::string key = workspace_key_setting(workspace_id);
  const auto stored = TRY(read_setting(store, key));
  if (stored) return stored->empty() ? std::nullopt : stored;
  // The write lock only when there is something to carry over: most
  // workspaces are simply not encrypted.
  const auto older = TRY(with_connection(store, [&](sqlite::Connection& conn) { return older_key_of(conn, workspace_id); }));
  if (!older) return std::nullopt;
  return in_transaction(store, [&](sqlite::Connection& conn) { return carry_older_key_over(conn, workspace_id, key); });
}

Result<std::optional<SecretKey>> load_workspace_key(const Store& store, std::string_view workspace_id,
                                                    const DeviceKeySource& device_key) {
  const auto text = TRY(read_wrapped_workspace_key(store, workspace_id));
  if (!text) return std::nullopt;
  const auto wrapped = json::from_text<WrappedKey>(*text);
  if (!wrapped) return fail(invalid_error(kUnreadableWorkspaceKey));
  const SecretKey own = TRY(device_key());
  return TRY(unwrap_workspace_key(own, *wrapped));
}

}  // namespace wenlo
