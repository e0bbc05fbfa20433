// The workspace key of an end-to-end encrypted workspace, kept in the
// settings wrapped for this device, one setting per workspace.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/crypto/secret_key.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// This device's private key. Asked for only when a wrapped key is stored,
// so that a device without encryption never touches the keyring; its
// failure is the caller's answer.
using DeviceKeySource = std::function<Result<SecretKey>()>;

inline constexpr std::string_view kUnreadableWorkspaceKey = "This device's key for that workspace is unreadable.";

// "sync_workspace_key:" and the workspace id.
std::string workspace_key_setting(std::string_view workspace_id);

// The wrapped key text stored for the workspace; none when absent or empty
// (the workspace is not encrypted). A key stored by an older version under
// the one global setting belongs to the linked workspace: the first read for
// that workspace copies it over, and empties the old setting only once the
// copy is written.
Result<std::optional<std::string>> read_wrapped_workspace_key(const Store& store, std::string_view workspace_id);

// The workspace's key, unwrapped with this device's key; none when the
// workspace is not encrypted. Invalid "This device's key for that workspace
// is unreadable." when the stored text is not a wrapped key; the device
// key's and the unwrapping's failures as they are.
Result<std::optional<SecretKey>> load_workspace_key(const Store& store, std::string_view workspace_id,
                                                    const DeviceKeySource& device_key);

}  // namespace wenlo
