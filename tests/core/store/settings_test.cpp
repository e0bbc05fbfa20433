/*
 * Checks the key and value settings kept in the store's database: plain reads and writes, the
 * trimmed project folder, the device id and the way keys are spelled. Values are read back through
 * read_setting or counted with SQL, so a removed key and an empty value are told apart. The device
 * id tests use the connection directly under the store's lock, because the id has to follow
 * whatever transaction the caller has open.
 */
#include "core/store/settings.hpp"

#include <gtest/gtest.h>


#include "core/sqlite/transaction.hpp"
#include "core/store/store_fixture.hpp"
#include "core/replica/hlc.hpp"

namespace wenlo {
namespace {

// Lower-case hyphenated UUID text of version 4 and the RFC 4122 variant.
bool is_uuid_v4(const std::string& s) {
  // The length comes first because the fixed positions 14 and 19 are indexed below.
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    // Compares both ways: a hyphen missing from its place fails, and so does one anywhere else.
    if (hyphen != (s[i] == '-')) return false;
    if (!hyphen && !((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
  }
  // Position 14 is the version digit. Position 19 holds the variant, whose top two bits are 10, so
  // the digit is 8, 9, a or b.
  return s[14] == '4' && std::string_view("89ab").find(s[19]) != std::string_view::npos;
}

class SettingsTest : public test::StoreFixture {
 protected:
  // Unwraps the outer result, so nullopt means that the key is absent and an empty string means
  // that it was stored empty.
  std::optional<std::string> read(std::string_view key) { return read_setting(store(), key).value(); }
};

TEST_F(SettingsTest, AbsentEmptyAndReplacedValues) {
  EXPECT_EQ(read("theme"), std::nullopt);
  ASSERT_TRUE(write_setting(store(), "theme", ""));
  EXPECT_EQ(read("theme"), std::optional<std::string>(""));
  ASSERT_TRUE(write_setting(store(), "theme", "dark"));
  ASSERT_TRUE(write_setting(store(), "theme", "paper"));
  EXPECT_EQ(read("theme"), std::optional<std::string>("paper"));
  // Three writes to one key leave one row: each write replaced the last.
  EXPECT_EQ(query_integer("SELECT count(*) FROM settings"), 1);
}

TEST_F(SettingsTest, ProjectFoldersAreTrimmedAndRemovedWhenBlank) {
  struct Case {
    std::optional<std::string_view> folder;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"  /home/a/project \t", "/home/a/project"},
      {"/b", "/b"},
      {"   ", std::nullopt},
      {"/c", "/c"},
      {std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt},  // removing a missing key is fine
  };
  // The cases share the key of project p1 and depend on their order. "/b" is stored first so that
  // the blank folder has something to remove, and "/c" does the same for the null one.
  for (const Case& c : cases) {
    ASSERT_TRUE(write_project_folder(store(), "p1", c.folder));
    EXPECT_EQ(read("project.folder.p1"), c.stored) << c.folder.value_or("(none)");
  }
}

TEST_F(SettingsTest, DeviceIdIsMadeOnceAndBelongsToTheCallersTransaction) {
  auto lock = store_->lock();
  auto& conn = lock->conn();
  std::string first;
  {
    auto tx = Transaction::begin(conn);
    first = ensure_device_id(conn).value();
  }  // rolled back: the id goes with it
  EXPECT_EQ(conn.query_integer("SELECT count(*) FROM settings").value(), 0);

  auto id = ensure_device_id(conn).value();
  EXPECT_TRUE(is_uuid_v4(id)) << id;
  // The rolled-back id was not remembered outside the database, so a new one had to be made.
  EXPECT_NE(id, first);
  EXPECT_EQ(ensure_device_id(conn).value(), id);
}

TEST_F(SettingsTest, DeviceIdIsSharedByEveryProgramOnTheFile) {
  std::string id;
  {
    // The inner block gives the lock back before a second store is opened on the same file.
    auto lock = store_->lock();
    id = ensure_device_id(lock->conn()).value();
  }
  auto other = open_store_file(path());
  auto lock = other->lock();
  EXPECT_EQ(ensure_device_id(lock->conn()).value(), id);
}

TEST(SettingKeys, PerWorkspaceAndProjectFolderKeys) {
  // The workspace is joined with a colon and the project with a dot, the latter matching the key
  // read in the folder test above.
  EXPECT_EQ(setting::per_workspace(setting::kSyncCursorSeq, "w1"), "sync_cursor_seq:w1");
  EXPECT_EQ(setting::project_folder("p"), "project.folder.p");
}

}  // namespace
}  // namespace wenlo
