// Where this device keeps its secrets (the session's tokens, the device
// key): entries by name under the service "com.dovetrim.wenlo". A store
// that exists but cannot be used (a locked keyring, a file with the wrong
// owner or mode) is unreachable; that is never the same as "no entry".
// Every call may block: callers run them on the blocking pool.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wenlo::online {

inline constexpr std::string_view kCredentialService = "com.dovetrim.wenlo";

// The store could not be opened, read or written; `detail` is for the log
// only and never holds a secret.
struct Unreachable {
  std::string detail;
};

template <class T>
using CredentialResult = std::expected<T, Unreachable>;

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // "secret-service" or "file".
  virtual std::string_view kind() const = 0;
  // None when there is no entry of that name.
  virtual CredentialResult<std::optional<std::string>> get(std::string_view name) = 0;
  virtual CredentialResult<void> set(std::string_view name, std::string_view value) = 0;
  // Removing a missing entry is no error.
  virtual CredentialResult<void> remove(std::string_view name) = 0;
  // The names of the stored entries, never their values.
  virtual CredentialResult<std::vector<std::string>> names() = 0;
  // The file this user's programs lock around making an entry, so that two
  // programs never each make one: beside the store's folder.
  virtual std::filesystem::path lock_file() const;
};

// The file store: one 0600 file per entry in a 0700 folder, written
// atomically; a file or folder of another owner or open to others is
// refused as unreachable.
std::unique_ptr<CredentialStore> make_file_store(std::filesystem::path folder);
// $XDG_CONFIG_HOME/com.dovetrim.wenlo/credentials, else under ~/.config.
std::filesystem::path default_credentials_folder();

// The Secret Service through libsecret; none when no provider answers on
// the session bus.
std::unique_ptr<CredentialStore> make_secret_service_store();

// The store of this process, chosen once at start: the Secret Service when
// a provider is there, else the file store with one warning in the log.
std::unique_ptr<CredentialStore> choose_credential_store();
// The same choice, made when the store is first used.
std::unique_ptr<CredentialStore> credential_store_chosen_on_first_use();

}  // namespace wenlo::online
