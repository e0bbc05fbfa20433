// This device's key in the file store and turning encryption on, with the
// keyring's entry deleted under a workspace already encrypted and with the
// database refusing the settings written on the way.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto/crypto_errors.hpp"
#include "core/crypto/wrapping.hpp"
#include "core/json/text.hpp"
#include "core/store/settings.hpp"
#include "core/store/temp_dir.hpp"
#include "online/client/device_key.hpp"
#include "online/secrets/credential_store.hpp"

namespace wenlo::online {
namespace {

// The file store, counting the writes of each entry: a key made twice is a
// second write even when the test looks only at the end state.
class CountingStore : public CredentialStore {
 public:
  explicit CountingStore(std::unique_ptr<CredentialStore> inner) : inner_(std::move(inner)) {}
  std::string_view kind() const override { return inner_->kind(); }
  CredentialResult<std::optional<std::string>> get(std::string_view name) override { return inner_->get(name); }
  CredentialResult<void> set(std::string_view name, std::string_view value) override {
    ++writes_[std::string(name)];
    return inner_->set(name, value);
  }
  CredentialResult<void> remove(std::string_view name) override { return inner_->remove(name); }
  CredentialResult<std::vector<std::string>> names() override { return inner_->names(); }
  std::filesystem::path lock_file() const override { return inner_->lock_file(); }

  int writes(std::string_view name) const {
    const auto it = writes_.find(std::string(name));
    return it == writes_.end() ? 0 : it->second;
  }

 private:
  std::unique_ptr<CredentialStore> inner_;
  std::map<std::string, int> writes_;
};

class DeviceKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = open_store_file(dir_.file("wenlo.db"));
    ASSERT_TRUE(s) << s.error().display();
    store_.emplace(*s);
    set("sync_remote_workspace", "ws-1");
  }

  void set(std::string_view key, std::string_view value) { ASSERT_TRUE(write_setting(*store_, key, value)); }
  std::optional<std::string> get(std::string_view key) { return read_setting(*store_, key).value(); }
  // Every key setting, old and per workspace, with its value.
  std::map<std::string, std::string> key_settings() {
    std::map<std::string, std::string> out;
    for (const char* key : {"sync_workspace_key", "sync_workspace_key:ws-1", "sync_workspace_key:ws-2"})
      if (auto v = get(key)) out[key] = *v;
    return out;
  }
  std::string stored_device_key() { return credentials_.get(kDeviceKeyEntry).value().value_or("<none>"); }

  // A trigger that makes the database refuse `when` (INSERT or UPDATE) of
  // the one setting `key`, as a full disk or a read-only file would.
  void refuse(const char* when, const std::string& key) {
    auto lock = store_->lock();
    const std::string sql = std::string("CREATE TEMP TRIGGER refuse_") + when + " BEFORE " + when +
                            " ON main.settings WHEN NEW.key = '" + key +
                            "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_TRUE(lock->conn().execute_batch(sql));
  }
  void allow_writes() {
    auto lock = store_->lock();
    ASSERT_TRUE(lock->conn().execute_batch("DROP TRIGGER IF EXISTS refuse_INSERT; DROP TRIGGER IF EXISTS refuse_UPDATE"));
  }

  wenlo::test::TempDir dir_;
  std::optional<Store> store_;
  CountingStore credentials_{make_file_store(dir_.file("credentials"))};
  boost::asio::io_context io_;
  SyncEngine engine_{io_.get_executor(), io_.get_executor(), credentials_};
};

TEST_F(DeviceKeyTest, ADeletedEntryGetsOneNewKeyThatNeverOpensTheWorkspaceKey) {
  ASSERT_TRUE(turn_on_encryption(engine_, *store_));
  const auto wrapped = get("sync_workspace_key:ws-1");
  ASSERT_TRUE(wrapped);
  ASSERT_TRUE(load_workspace_key(*store_, "ws-1", device_key_source(engine_)).value());
  ASSERT_TRUE(credentials_.remove(kDeviceKeyEntry));

  std::optional<std::string> replacement;
  for (int use = 1; use <= 4; ++use) {
    const auto key = load_workspace_key(*store_, "ws-1", device_key_source(engine_));
    ASSERT_FALSE(key) << "use " << use;
    EXPECT_EQ(key.error().message(), crypto_error::kNotForThisDevice) << "use " << use;
    if (!replacement) replacement = stored_device_key();
    EXPECT_EQ(stored_device_key(), *replacement) << "use " << use << " made yet another key";
  }
  // Turning encryption on again neither replaces the stored key nor makes a device key.
  const auto again = turn_on_encryption(engine_, *store_);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().display(), kAlreadyEncrypted);
  EXPECT_EQ(get("sync_workspace_key:ws-1"), wrapped);
  EXPECT_EQ(credentials_.writes(kDeviceKeyEntry), 2) << "the first key and its one replacement";
  EXPECT_EQ(credentials_.names().value(), std::vector<std::string>{std::string(kDeviceKeyEntry)});
}

// Whichever settings write the database refuses, turning encryption on
// fails and leaves every key setting as it was; once writes go through
// again it ends where a clean run would.
TEST_F(DeviceKeyTest, ARefusedSettingsWriteLeavesNoKeySettingBehind) {
  const SecretKey older_device = random_key();
  const std::string older =
      json::to_text(wrap_workspace_key(older_device, device_public_key(older_device), random_key()).value());
  struct Case {
    const char* what;
    std::optional<std::string> older_key;  // a key stored by an older version, to be carried over
    const char* when;
    std::string refused;
    // After writes go through again.
    bool encrypted_then;  // a second call answers "already encrypted"
    int device_keys_made;
  };
  const Case cases[] = {
      {"the new key", std::nullopt, "INSERT", "sync_workspace_key:ws-1", false, 1},
      {"the carried-over key", older, "INSERT", "sync_workspace_key:ws-1", true, 0},
      {"emptying the older key", older, "UPDATE", "sync_workspace_key", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto lock = store_->lock();
      ASSERT_TRUE(lock->conn().execute_batch("DELETE FROM settings WHERE key LIKE 'sync_workspace_key%'"));
    }
    ASSERT_TRUE(credentials_.remove(kDeviceKeyEntry));
    const int made_before = credentials_.writes(kDeviceKeyEntry);
    if (c.older_key) set("sync_workspace_key", *c.older_key);
    const auto before = key_settings();

    refuse(c.when, c.refused);
    const auto refused = turn_on_encryption(engine_, *store_);
    allow_writes();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), "database-error") << refused.error().display();
    EXPECT_EQ(key_settings(), before);

    const auto retried = turn_on_encryption(engine_, *store_);
    EXPECT_EQ(retried ? "null" : retried.error().display(), c.encrypted_then ? kAlreadyEncrypted : "null");
    const auto now = key_settings();
    ASSERT_TRUE(now.contains("sync_workspace_key:ws-1"));
    if (c.older_key) {
      EXPECT_EQ(now.at("sync_workspace_key:ws-1"), *c.older_key);
      EXPECT_EQ(now.at("sync_workspace_key"), "");
    } else {
      // Wrapped for the device key made before the refused write, not a second one.
      const auto wrapped = json::from_text<WrappedKey>(now.at("sync_workspace_key:ws-1"));
      ASSERT_TRUE(wrapped);
      EXPECT_EQ(wrapped->recipient, device_public_key(decode_device_key(stored_device_key()).value()));
      EXPECT_FALSE(now.contains("sync_workspace_key"));
    }
    EXPECT_EQ(credentials_.writes(kDeviceKeyEntry) - made_before, c.device_keys_made);
  }
}

}  // namespace
}  // namespace wenlo::online
