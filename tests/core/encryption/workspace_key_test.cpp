/*
 * Checks how load_workspace_key finds, unwraps and, for an older setting, moves the key that
 * encrypts one workspace. The fixture's store holds wrapped keys as JSON text under
 * "sync_workspace_key:" plus the workspace id, and the helpers write, read or block those rows.
 * The device key comes through a callback, so a test can count the requests, make them fail or
 * hand out a different key. A successful result may still hold no key, which means the workspace
 * is not encrypted; the tests therefore check the Result first and the optional inside it second.
 */
#include "core/encryption/workspace_key.hpp"

#include <gtest/gtest.h>

#include "core/crypto/wrapping.hpp"
#include "core/json/text.hpp"
#include "core/sqlite/query.hpp"
#include "core/store/settings.hpp"
#include "core/store/store_fixture.hpp"

namespace wenlo {
namespace {

// One repeated byte makes a key that is easy to tell from the others: 0x11 is this device, 0x12 a
// different device and 0x77 the workspace key.
SecretKey device_key_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes;
  bytes.fill(fill);
  return SecretKey(bytes);
}

// Writes the bytes as decimal numbers, so a failed comparison prints something readable; a key
// filled with 0x11 gives "17," 32 times.
std::string bytes_text(const SecretKey& key) {
  std::string out;
  for (auto b : key.bytes()) out += std::to_string(b) + ",";
  return out;
}

class WorkspaceKeyTest : public test::StoreFixture {
 protected:
  // This device's key, counting how often it was asked for.
  DeviceKeySource device() {
    // The count goes up when the loader calls the lambda, not when device() builds it. It captures
    // the fixture, so it must not outlive the test.
    return [this]() -> Result<SecretKey> {
      ++device_asked_;
      return device_key_of(0x11);
    };
  }
  // A workspace key wrapped for this device, as JSON text.
  std::string wrapped_for_this_device(const SecretKey& workspace_key) {
    // The device is both the wrapping side and the recipient, so the key that device() returns can
    // unwrap the text again.
    const SecretKey own = device_key_of(0x11);
    return json::to_text(*wrap_workspace_key(own, device_public_key(own), workspace_key));
  }
  void set(std::string_view key, std::string_view value) { ASSERT_TRUE(write_setting(store(), key, value)); }
  // A missing row reads as nullopt and an emptied one as "", a difference the migration tests rely
  // on.
  std::optional<std::string> get(std::string_view key) { return read_setting(store(), key).value(); }
  // A temporary trigger that makes writes of matching keys fail.
  void refuse_writes_of(std::string_view like) {
    auto lock = store().lock();
    // A setting may be written by adding a row or by changing one, so both kinds of write need
    // their own trigger.
    for (const char* when : {"INSERT", "UPDATE"}) {
      // A temporary trigger lives outside the main schema, hence the qualified table name. The
      // pattern decides which step fails: "sync_workspace_key:%" matches the per-workspace rows,
      // while "sync_workspace_key" without the percent sign matches just the older row.
      const std::string sql = std::string("CREATE TEMP TRIGGER refuse_") + when + " BEFORE " + when +
                              " ON main.settings WHEN NEW.key LIKE '" + std::string(like) +
                              "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
      ASSERT_TRUE(lock->conn().execute_batch(sql));
    }
  }
  void allow_writes() {
    auto lock = store().lock();
    // Both triggers must exist here, and they must be gone before refuse_writes_of runs again,
    // because it reuses their names.
    ASSERT_TRUE(lock->conn().execute_batch("DROP TRIGGER refuse_INSERT; DROP TRIGGER refuse_UPDATE"));
  }

  int device_asked_ = 0;
};

TEST_F(WorkspaceKeyTest, AnAbsentOrEmptyKeyIsNotEncryptedAndLeavesTheKeyringAlone) {
  auto none = load_workspace_key(store(), "ws-1", device());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  set("sync_workspace_key:ws-1", "");
  none = load_workspace_key(store(), "ws-1", device());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // With nothing to unwrap, the device key must not be requested, neither for a missing row nor
  // for an empty one.
  EXPECT_EQ(device_asked_, 0);
}

TEST_F(WorkspaceKeyTest, UnwrapsTheKeyStoredForThatWorkspaceOnly) {
  const SecretKey workspace_key = device_key_of(0x77);
  set("sync_workspace_key:ws-1", wrapped_for_this_device(workspace_key));
  const auto key = load_workspace_key(store(), "ws-1", device());
  ASSERT_TRUE(key) << key.error().display();
  ASSERT_TRUE(*key);
  EXPECT_EQ(bytes_text(**key), bytes_text(workspace_key));
  EXPECT_EQ(device_asked_, 1);
  // A workspace without a row of its own gives success with no key, not an error and not the key
  // of ws-1.
  const auto other = load_workspace_key(store(), "ws-2", device());
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other);
}

TEST_F(WorkspaceKeyTest, FailuresOfTheStoredTextTheDeviceKeyAndTheUnwrapping) {
  struct Case {
    const char* what;
    std::string stored;
    DeviceKeySource device;
    std::string error;
  };
  const std::string good = wrapped_for_this_device(device_key_of(0x77));
  // The first two cases fail on the stored text, one because it is no JSON and one because it is
  // JSON without the parts of a wrapped key. The last two store good text and fail on the device
  // key instead.
  const Case cases[] = {
      {"not JSON", "{", device(), "This device's key for that workspace is unreadable."},
      {"not a wrapped key", R"({"recipient":"x"})", device(), "This device's key for that workspace is unreadable."},
      {"the keyring unreachable", good, [] { return Result<SecretKey>(fail(invalid_error("no keyring"))); },
       "no keyring"},
      // The keyring entry was deleted and a new device key made.
      {"another device key", good, [] { return Result<SecretKey>(device_key_of(0x12)); },
       "That key wasn't meant for this device."},
  };
  for (const auto& c : cases) {
    set("sync_workspace_key:ws-1", c.stored);
    const auto key = load_workspace_key(store(), "ws-1", c.device);
    ASSERT_FALSE(key) << c.what;
    EXPECT_EQ(key.error().message(), c.error) << c.what;
  }
}

TEST_F(WorkspaceKeyTest, TheOlderGlobalKeyMovesToTheLinkedWorkspaceOnly) {
  const SecretKey workspace_key = device_key_of(0x77);
  const std::string wrapped = wrapped_for_this_device(workspace_key);
  set("sync_workspace_key", wrapped);
  set("sync_remote_workspace", "ws-1");

  // Another workspace (one switched to or joined) is not encrypted by it.
  auto other = load_workspace_key(store(), "ws-2", device());
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other);
  EXPECT_EQ(get("sync_workspace_key"), wrapped);

  // Loading the linked workspace performs the move: its own row receives the same wrapped text,
  // and the older row is emptied rather than deleted.
  auto key = load_workspace_key(store(), "ws-1", device());
  ASSERT_TRUE(key && *key);
  EXPECT_EQ(bytes_text(**key), bytes_text(workspace_key));
  EXPECT_EQ(get("sync_workspace_key:ws-1"), wrapped);
  EXPECT_EQ(get("sync_workspace_key"), "");

  // Linked elsewhere later, the other workspace still has no key.
  set("sync_remote_workspace", "ws-2");
  other = load_workspace_key(store(), "ws-2", device());
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other);
  // Once moved, the key is found through the row of ws-1 itself, whatever workspace the link names
  // now.
  key = load_workspace_key(store(), "ws-1", device());
  ASSERT_TRUE(key && *key);
}

TEST_F(WorkspaceKeyTest, TheOlderKeyIsKeptUntilItsCopyIsWritten) {
  const std::string wrapped = wrapped_for_this_device(device_key_of(0x77));
  set("sync_workspace_key", wrapped);
  set("sync_remote_workspace", "ws-1");
  // Here the copy is the step that fails. The older text must survive it, since it is the one
  // remaining wrapped key.
  refuse_writes_of("sync_workspace_key:%");
  EXPECT_FALSE(load_workspace_key(store(), "ws-1", device()));
  EXPECT_EQ(get("sync_workspace_key"), wrapped);
  allow_writes();

  // The old one cannot be emptied: the copy is undone with it, or the old
  // one would stay behind for the next workspace linked to take over.
  refuse_writes_of("sync_workspace_key");
  EXPECT_FALSE(load_workspace_key(store(), "ws-1", device()));
  EXPECT_EQ(get("sync_workspace_key:ws-1"), std::nullopt);
  EXPECT_EQ(get("sync_workspace_key"), wrapped);
  allow_writes();
  // The failed attempts changed nothing, so an ordinary load can carry out the whole move later.
  const auto key = load_workspace_key(store(), "ws-1", device());
  ASSERT_TRUE(key && *key);
  EXPECT_EQ(get("sync_workspace_key:ws-1"), wrapped);
  EXPECT_EQ(get("sync_workspace_key"), "");
  set("sync_remote_workspace", "ws-2");
  const auto other = load_workspace_key(store(), "ws-2", device());
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other) << "the other workspace took the first one's key";
}

TEST_F(WorkspaceKeyTest, AnEmptiedOlderKeyIsNotCarriedOver) {
  set("sync_workspace_key", "");
  set("sync_remote_workspace", "ws-1");
  const auto none = load_workspace_key(store(), "ws-1", device());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // An emptied older row counts as no key, so no row is made for ws-1, not even an empty one.
  EXPECT_EQ(get("sync_workspace_key:ws-1"), std::nullopt);
}

}  // namespace
}  // namespace wenlo
