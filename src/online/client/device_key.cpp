#include "online/client/device_key.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/crypto/wrapping.hpp"
#include "core/json/text.hpp"
#include "core/log/log.hpp"
#include "core/store/settings.hpp"
#include "core/util/base64.hpp"
#include "core/util/unique_fd.hpp"
#include "online/client/session_store.hpp"

namespace wenlo::online {

namespace {

// Read-or-create is one step for the whole process...
std::mutex& device_key_mutex() {
  static std::mutex m;
  return m;
}

// ...and for every program of this user: two programs each making a key
// would leave one whose wrapped keys nothing can read. Without the lock file
// (its folder cannot be made) the step goes on unlocked, as before.
UniqueFd lock_between_programs(const std::filesystem::path& file) {
  // On a first run nothing of the path exists yet; its last folder is the
  // user's alone, as the credentials' own.
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path().parent_path(), ignored);
  ::mkdir(file.parent_path().c_str(), 0700);
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) {
    log::warn(log::target::kSecrets, "cannot lock the credentials", {{"file", file.string()}, {"error", std::strerror(errno)}});
    return fd;
  }
  while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  return fd;
}

AppError unreachable(const Unreachable& u) {
  log::error(log::target::kSecrets, "the keychain is unreachable", {{"error", u.detail}});
  return AppError::invalid(std::string(kKeychainUnreachable));
}

void wipe_text(std::string& text) {
  wipe(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

AppResult<SecretKey> device_key(SyncEngine& engine) {
  std::lock_guard lock(device_key_mutex());
  CredentialStore& store = engine.credentials();
  const UniqueFd between_programs = lock_between_programs(store.lock_file());
  auto entry = store.get(kDeviceKeyEntry);
  if (!entry) return app_fail(unreachable(entry.error()));
  if (!*entry) {
    SecretKey fresh = random_key();
    std::string text = base64_encode_secret(fresh.bytes());
    auto written = store.set(kDeviceKeyEntry, text);
    wipe_text(text);
    if (!written) return app_fail(unreachable(written.error()));
    log::info(log::target::kSecrets, "stored a new secret in the keychain", {{"secret", kDeviceKeyEntry}});
    // What is stored is what every later reader gets.
    entry = store.get(kDeviceKeyEntry);
    if (!entry) return app_fail(unreachable(entry.error()));
    if (!*entry) return app_fail(unreachable(Unreachable{"the new device key did not read back"}));
  }
  auto key = decode_device_key(**entry);
  wipe_text(**entry);
  if (!key) return app_fail(AppError(std::move(key.error())));
  return std::move(*key);
}

DeviceKeySource device_key_source(SyncEngine& engine) {
  return [&engine]() -> Result<SecretKey> {
    auto key = device_key(engine);
    if (key) return std::move(*key);
    const AppError& e = key.error();
    if (e.kind() == AppError::Kind::Core) return fail(e.core());
    return fail(invalid_error(e.display()));
  };
}

AppResult<void> turn_on_encryption(SyncEngine& engine, const Store& store) {
  auto workspace = APP_TRY(read_nonempty_setting(store, setting::kSyncRemoteWorkspace));
  if (!workspace) return app_fail(AppError::invalid("Share this workspace first."));
  auto stored = APP_TRY(read_wrapped_workspace_key(store, *workspace));
  if (stored) return app_fail(AppError::invalid(std::string(kAlreadyEncrypted)));
  const SecretKey own = APP_TRY(device_key(engine));
  const SecretKey workspace_key = random_key();
  WrappedKey wrapped = APP_TRY(wrap_workspace_key(own, device_public_key(own), workspace_key));
  APP_TRY(write_setting(store, workspace_key_setting(*workspace), json::to_text(wrapped)));
  log::info(log::target::kSync, "end-to-end encryption is on for this workspace", {{"workspace", *workspace}});
  return {};
}

}  // namespace wenlo::online
