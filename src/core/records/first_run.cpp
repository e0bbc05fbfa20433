/*
 * Settles which user and which workspace a starting program works with, and remembers each choice
 * in a setting. Each claim tries what is already stored before it inserts anything, all inside one
 * transaction. The user claim and the active-workspace claim start from the row their setting
 * names, while the claim by id looks only for the id it is given. Both workspace claims end in the
 * same insert step, whose result tells the caller that the workspace is new.
 */
#include "core/records/first_run.hpp"

#include <optional>
#include <string>

#include "core/base/try.hpp"
#include "core/model/workspace_fields.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/settings.hpp"
#include "core/records/workspaces.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

// Has the same signature as find_workspace, so that either can be passed to named_by_setting.
Result<std::optional<User>> find_user(sqlite::Connection& conn, std::string_view id) {
  return query_first(conn, "SELECT * FROM users WHERE id = ?1", row_to_user, id);
}

Result<std::optional<Workspace>> find_workspace(sqlite::Connection& conn, std::string_view id) {
  return query_first(conn, "SELECT * FROM workspaces WHERE id = ?1", row_to_workspace, id);
}

// The stored row a setting names; none when the setting or the row is missing.
template <class T>
Result<std::optional<T>> named_by_setting(sqlite::Connection& conn, std::string_view key,
                                          Result<std::optional<T>> (*find)(sqlite::Connection&, std::string_view)) {
  // A failed read leaves through TRY and stays apart from a missing setting. Treating the two
  // alike would let a busy file lead to a second user or workspace.
  auto id = TRY(read_setting(conn, key));
  if (!id) return std::optional<T>();
  // A setting whose row is gone also yields none, so the caller moves on to its next choice and
  // overwrites the stale id.
  return find(conn, *id);
}

// Expects the caller to have found no usable workspace in the same transaction; it does not look
// again.
Result<WorkspaceClaim> insert_active_workspace(sqlite::Connection& conn, std::string_view creator_id,
                                               Workspace fresh) {
  // Checked before the first write, so an unknown creator is reported by name and leaves nothing
  // behind.
  if (!TRY(find_user(conn, creator_id))) return fail(not_found_error("user", creator_id));
  TRY(insert_workspace_row(conn, fresh));
  TRY(write_setting(conn, setting::kActiveWorkspaceId, fresh.id));
  return WorkspaceClaim{std::move(fresh), true};
}

}  // namespace

Result<User> claim_local_user(const Store& store, const User& fresh) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<User> {
    if (auto named = TRY(named_by_setting(conn, setting::kLocalUserId, find_user))) return std::move(*named);
    // The setting lost its user while this device's local user is still
    // there (an empty email is never an account's): adopt it, as a second
    // one would clash with its email.
    if (auto existing = TRY(query_first(conn, "SELECT * FROM users WHERE email = '' ORDER BY created_at, id",
                                        row_to_user))) {
      TRY(write_setting(conn, setting::kLocalUserId, existing->id));
      // The stored user is returned and `fresh` is dropped, so callers must use the returned id
      // and not the one they passed in.
      return std::move(*existing);
    }
    TRY(insert_row(conn, fresh));
    TRY(write_setting(conn, setting::kLocalUserId, fresh.id));
    return fresh;
  });
}

Result<WorkspaceClaim> claim_active_workspace(const Store& store, std::string_view creator_id, std::string_view name,
                                              std::string_view slug) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<WorkspaceClaim> {
    if (auto named = TRY(named_by_setting(conn, setting::kActiveWorkspaceId, find_workspace)))
      return WorkspaceClaim{std::move(*named), false};
    if (auto first = TRY(query_first(conn, "SELECT * FROM workspaces ORDER BY name, id", row_to_workspace))) {
      TRY(write_setting(conn, setting::kActiveWorkspaceId, first->id));
      return WorkspaceClaim{std::move(*first), false};
    }
    // Reached only when the table holds no workspace at all, since the query above accepts any
    // row.
    return insert_active_workspace(conn, creator_id, new_workspace(new_uuid_v4(), name, std::string(slug), store.now()));
  });
}

Result<WorkspaceClaim> claim_workspace_by_id(const Store& store, std::string_view creator_id, std::string_view id,
                                             std::string_view name) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<WorkspaceClaim> {
    if (auto found = TRY(find_workspace(conn, id))) {
      // Written even when the workspace was already there, so this claim can switch away from
      // another active one.
      TRY(write_setting(conn, setting::kActiveWorkspaceId, id));
      return WorkspaceClaim{std::move(*found), false};
    }
    // The slug is derived from the id here, whereas claim_active_workspace takes it from its
    // caller.
    return insert_active_workspace(conn, creator_id, new_workspace(std::string(id), name, joined_workspace_slug(id), store.now()));
  });
}

}  // namespace wenlo
