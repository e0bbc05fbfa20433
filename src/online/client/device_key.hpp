// This device's private key in the credential store, made on first need,
// and turning end-to-end encryption on for the linked workspace. Both
// block (the keyring, the database): tasks call them through on_pool.
#pragma once

#include "core/crypto/secret_key.hpp"
#include "core/encryption/workspace_key.hpp"
#include "core/store/store.hpp"
#include "online/client/app_error.hpp"
#include "online/client/sync_engine.hpp"

namespace wenlo::online {

inline constexpr std::string_view kDeviceKeyEntry = "device-key";
inline constexpr std::string_view kAlreadyEncrypted = "This workspace is already encrypted.";

// The stored key, or a new one when the entry is surely absent. An
// unreachable store is the keychain sentence, never a new key; two callers
// at once get the same key (the key is read back after it is written).
AppResult<SecretKey> device_key(SyncEngine& engine);

// device_key for the core's workspace key reader.
DeviceKeySource device_key_source(SyncEngine& engine);

// A new workspace key wrapped for this device, stored for the linked
// workspace only. Nothing is sent to the service.
AppResult<void> turn_on_encryption(SyncEngine& engine, const Store& store);

}  // namespace wenlo::online
