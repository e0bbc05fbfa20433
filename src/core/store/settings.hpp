// Settings: string values under string keys in the `settings` table, local to
// the database file and never journalled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/store/sqlite.hpp"
#include "core/store/store.hpp"

namespace wenlo {

struct Workspace;

// The keys the store and the programs use.
namespace setting {
inline constexpr std::string_view kDeviceId = "device_id";
inline constexpr std::string_view kLocalUserId = "local_user_id";
inline constexpr std::string_view kActiveWorkspaceId = "active_workspace_id";
inline constexpr std::string_view kBootstrapped = "bootstrapped";
inline constexpr std::string_view kTheme = "theme";
inline constexpr std::string_view kDensity = "density";
inline constexpr std::string_view kAutoPriority = "auto_priority";
inline constexpr std::string_view kAutoTag = "auto_tag";
inline constexpr std::string_view kMarkAiComments = "mark_ai_comments";
inline constexpr std::string_view kMarkAiOwner = "mark_ai_owner";
inline constexpr std::string_view kVocabulary = "vocabulary";
inline constexpr std::string_view kStickiesProject = "stickies.project";
inline constexpr std::string_view kGitRepository = "git.repository";
inline constexpr std::string_view kProjectFolderPrefix = "project.folder.";
inline constexpr std::string_view kSyncServerUrl = "sync_server_url";
inline constexpr std::string_view kSyncAccessToken = "sync_access_token";
inline constexpr std::string_view kSyncRefreshToken = "sync_refresh_token";
inline constexpr std::string_view kSyncSessionId = "sync_session_id";
inline constexpr std::string_view kSyncAccountEmail = "sync_account_email";
inline constexpr std::string_view kSyncRemoteWorkspace = "sync_remote_workspace";
inline constexpr std::string_view kSyncWorkspaceKey = "sync_workspace_key";
// Per workspace: the name, ":" and the workspace id (the first two also
// exist in an older form without the suffix).
inline constexpr std::string_view kSyncCursorSeq = "sync_cursor_seq";
inline constexpr std::string_view kSyncSnapshotSent = "sync_snapshot_sent";
inline constexpr std::string_view kSyncSnapshotRules = "sync_snapshot_rules";

std::string per_workspace(std::string_view name, std::string_view workspace_id);
std::string project_folder(std::string_view project_id);
}  // namespace setting

// nullopt when no row has the key; the empty text is a value like any other.
Result<std::optional<std::string>> read_setting(const Store& store, std::string_view key);
// Creates the key or replaces its value, in one autocommit statement.
Status write_setting(const Store& store, std::string_view key, std::string_view value);
// The same two on a connection the caller has locked, inside its transaction.
Result<std::optional<std::string>> read_setting(sqlite::Connection& conn, std::string_view key);
Status write_setting(sqlite::Connection& conn, std::string_view key, std::string_view value);
// Links a project to a local folder (trimmed); no folder, or only white
// space, removes the link.
Status write_project_folder(const Store& store, std::string_view project_id, std::optional<std::string_view> folder);

// This replica's device id, made on first need; runs on the locked
// connection, inside the caller's transaction when one is open.
Result<std::string> ensure_device_id(sqlite::Connection& conn);

// Every workspace, by name and then id.
Result<std::vector<Workspace>> load_workspaces(const Store& store);

}  // namespace wenlo
