// The file store of secrets, and the token store's takeover of the tokens
// an older build kept in the settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/store/settings.hpp"
#include "core/store/temp_dir.hpp"
#include "online/client/session_store.hpp"
#include "online/secrets/credential_store.hpp"

namespace wenlo::online {
namespace {

// Members are built in the order they are declared, so dir_ has to stay above store_, whose
// initialiser takes its path from dir_.
class FileStoreTest : public ::testing::Test {
 protected:
  std::string folder() { return dir_.file("credentials"); }
  wenlo::test::TempDir dir_;
  std::unique_ptr<CredentialStore> store_ = make_file_store(dir_.file("credentials"));
};

TEST_F(FileStoreTest, EntriesArePrivateFiles) {
  EXPECT_EQ(store_->get("access-token").value(), std::nullopt);
  ASSERT_TRUE(store_->set("access-token", "tok"));
  EXPECT_EQ(store_->get("access-token").value(), "tok");
  struct stat st {};
  ASSERT_EQ(::stat((folder() + "/access-token").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(store_->names().value(), std::vector<std::string>{"access-token"});
  ASSERT_TRUE(store_->remove("access-token"));
  // The entry is already gone here: removing an absent name must succeed too, so callers need not
  // check first.
  ASSERT_TRUE(store_->remove("access-token"));
  EXPECT_EQ(store_->get("access-token").value(), std::nullopt);
  // An entry's name becomes a file name inside the folder, so one that would climb out of it must
  // be refused.
  EXPECT_FALSE(store_->set("../escape", "x"));
}

TEST_F(FileStoreTest, LoosenedOrForeignFilesAreUnreachable) {
  ASSERT_TRUE(store_->set("access-token", "tok"));
  std::string file = folder() + "/access-token";
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // The result itself must be an error; an empty optional would say that no such entry exists.
  EXPECT_FALSE(store_->get("access-token"));
  // The file's mode is put back before the folder's is loosened, so each refusal has a single
  // cause.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
  EXPECT_FALSE(store_->get("access-token"));
  ASSERT_EQ(::chmod(folder().c_str(), 0700), 0);
  // Giving a file to another user takes root's privileges, so this case is skipped for ordinary
  // users.
  if (geteuid() == 0) {
    ASSERT_EQ(::chown(file.c_str(), 12345, 12345), 0);
    EXPECT_FALSE(store_->get("access-token"));
  }
}

TEST_F(FileStoreTest, TwoWritersLeaveWholeValues) {
  // Differing letters and lengths make a mixed or cut value equal to neither, for example 3000
  // 'a's followed by 2000 'b's.
  const std::string a(3000, 'a'), b(5000, 'b');
  ASSERT_TRUE(store_->set("refresh-token", a));
  pid_t child = fork();
  if (child == 0) {
    auto mine = make_file_store(folder());
    for (int i = 0; i < 200; ++i) (void)mine->set("refresh-token", b);
    // _exit ends the child without running destructors or the rest of the test run, which belong
    // to the parent.
    _exit(0);
  }
  bool torn = false;
  for (int i = 0; i < 200; ++i) {
    (void)store_->set("refresh-token", a);
    auto v = store_->get("refresh-token");
    // The entry was written before the fork, so a failed read or a missing entry counts as torn as
    // well.
    if (!v || !*v || (**v != a && **v != b)) torn = true;
  }
  int status = 0;
  // The child must have ended before the last read and the listing, or a write still under way
  // could show up in them.
  waitpid(child, &status, 0);
  EXPECT_FALSE(torn);
  auto last = store_->get("refresh-token").value().value();
  EXPECT_TRUE(last == a || last == b);
  EXPECT_EQ(store_->names().value().size(), 1u) << "no temporary file is left";
}

// A keyring that holds nothing and fails every write.
class BrokenKeyring : public CredentialStore {
 public:
  std::string_view kind() const override { return "broken"; }
  // Reading succeeds with no entry, so the takeover gets as far as its write, and that is the step
  // that fails.
  CredentialResult<std::optional<std::string>> get(std::string_view) override { return std::optional<std::string>(); }
  CredentialResult<void> set(std::string_view, std::string_view) override {
    return std::unexpected(Unreachable{"locked"});
  }
  CredentialResult<void> remove(std::string_view) override { return std::unexpected(Unreachable{"locked"}); }
  CredentialResult<std::vector<std::string>> names() override { return std::vector<std::string>{}; }
};

class TokenTakeover : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = open_store_file(dir_.file("wenlo.db"));
    ASSERT_TRUE(s);
    store_.emplace(*s);
    ASSERT_TRUE(write_setting(*store_, setting::kSyncAccessToken, "old-access"));
  }
  std::unique_ptr<SyncEngine> engine_on(CredentialStore& credentials) {
    return std::make_unique<SyncEngine>(io_.get_executor(), io_.get_executor(), credentials);
  }
  // Destroyed last, after the store whose database file lies in this folder.
  wenlo::test::TempDir dir_;
  boost::asio::io_context io_;
  std::optional<Store> store_;
};

TEST_F(TokenTakeover, TheSettingIsEmptiedOnlyOnceTheEntryIsWritten) {
  auto files = make_file_store(dir_.file("credentials"));
  auto engine = engine_on(*files);
  // The read itself does the takeover: it returns the old token, having written the entry and
  // emptied the setting.
  auto token = read_session_token(*engine, *store_, TokenKind::Access);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->value().reveal(), "old-access");
  EXPECT_EQ(files->get("access-token").value(), "old-access");
  EXPECT_EQ(read_setting(*store_, setting::kSyncAccessToken).value(), "");
  // No refresh token was ever seeded, so the answer is a successful "none".
  EXPECT_EQ(read_session_token(*engine, *store_, TokenKind::Refresh).value(), std::nullopt);
}

TEST_F(TokenTakeover, AnUnreachableKeyringKeepsTheOldSettingAndSaysSo) {
  BrokenKeyring broken;
  auto engine = engine_on(broken);
  auto token = read_session_token(*engine, *store_, TokenKind::Access);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().display(), kKeychainUnreachable);
  // The write failed, so the setting still holds the only copy of the token.
  EXPECT_EQ(read_setting(*store_, setting::kSyncAccessToken).value(), "old-access");
}

}  // namespace
}  // namespace wenlo::online
