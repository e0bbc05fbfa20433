/*
 * Tests the store from opening a file to ending a transaction: migrations, connection settings,
 * handles sharing one connection, and what remains after a failure. Many tests open a second
 * connection to the same file to see what another program would see, such as which rows are
 * committed and whether the write lock is free. The transaction and savepoint guards are tested on
 * the store's own connection, reached through its lock.
 */
#include "core/records/labels_links.hpp"
#include "core/store/store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/issue.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/schema/migrations.hpp"
#include "core/store/temp_dir.hpp"

namespace wenlo {
namespace {

// A second, plain connection to the same file, as another program would have.
sqlite::Connection other_connection(const std::string& path, int busy_timeout_ms = 0) {
  // With the default timeout of 0, a statement that meets a lock fails at once. Tests use this to
  // show that the write lock is held or free without any waiting.
  auto c = sqlite::Connection::open(path);
  EXPECT_TRUE(c);
  EXPECT_TRUE(c->set_busy_timeout(busy_timeout_ms));
  return std::move(*c);
}

// Takes the store's lock for the length of the call, so the tests use it while they hold no lock
// of their own.
std::int64_t pragma(const Store& store, const char* name) {
  auto lock = store.lock();
  EXPECT_TRUE(lock);
  return lock->conn().query_integer(std::string("PRAGMA ") + name).value();
}

// Applies migrations 1..version to a fresh file with a plain connection.
void make_file_at_version(const std::string& path, std::uint32_t version) {
  // Stopping at the first higher version relies on migrations() being in ascending order. The
  // version number is written separately at the end, because running a migration's SQL here does
  // not record it, and opening the store goes by that number.
  auto conn = other_connection(path);
  for (const Migration& m : migrations()) {
    if (m.version > version) break;
    ASSERT_TRUE(conn.execute_batch(m.sql));
  }
  ASSERT_TRUE(conn.execute_batch("PRAGMA user_version = " + std::to_string(version)));
}

class StoreTest : public ::testing::Test {
 protected:
  // The callback reports each migration as it is applied; passing no vector ignores the reports.
  Store open(std::vector<std::uint32_t>* applied = nullptr) {
    auto s = open_store_file(path_, [&](const Migration& m) {
      if (applied) applied->push_back(m.version);
    });
    EXPECT_TRUE(s) << s.error().display();
    return std::move(*s);
  }
  // Must stay declared before path_, whose initializer uses it: members are built in the order of
  // their declaration.
  test::TempDir dir_;
  std::string path_ = dir_.file("wenlo.db");
};

TEST_F(StoreTest, NewFileIsCreatedInWalModeAtTheNewestVersion) {
  std::vector<std::uint32_t> applied;
  Store store = open(&applied);
  std::vector<std::uint32_t> all;
  for (const Migration& m : migrations()) all.push_back(m.version);
  EXPECT_EQ(applied, all);
  EXPECT_EQ(pragma(store, "user_version"), kSchemaVersion);
  EXPECT_EQ(pragma(store, "foreign_keys"), 1);
  EXPECT_EQ(pragma(store, "synchronous"), 2);  // FULL
  auto lock = store.lock();
  EXPECT_EQ(lock->conn().busy_timeout(), kBusyTimeoutMs);
  // The journal mode is text, so the integer helper above cannot read it.
  auto mode = lock->conn().prepare("PRAGMA journal_mode");
  EXPECT_EQ(mode->first([](const sqlite::Row& r) { return r.text(0); }).value(), "wal");
}

TEST_F(StoreTest, MigrationsApplyOnlyWhatTheFileLacks) {
  struct Case {
    std::uint32_t start;
    std::uint32_t first_applied;  // 0: nothing
  };
  // Files at 5 and 13 lack later migrations, one is already current, and 99 stands for a file
  // written by a newer program, which opens with nothing applied.
  const Case cases[] = {{5, 6}, {13, 14}, {kSchemaVersion, 0}, {99, 0}};
  for (const Case& c : cases) {
    test::TempDir dir;
    std::string path = dir.file("wenlo.db");
    if (c.start <= static_cast<std::uint32_t>(kSchemaVersion)) make_file_at_version(path, c.start);
    else ASSERT_TRUE(other_connection(path).execute_batch("PRAGMA user_version = 99"));

    std::vector<std::uint32_t> applied;
    auto store = open_store_file(path, [&](const Migration& m) { applied.push_back(m.version); });
    ASSERT_TRUE(store) << c.start << ": " << store.error().display();
    if (c.first_applied == 0) {
      EXPECT_TRUE(applied.empty()) << c.start;
    } else {
      ASSERT_FALSE(applied.empty());
      EXPECT_EQ(applied.front(), c.first_applied);
      EXPECT_EQ(applied.back(), static_cast<std::uint32_t>(kSchemaVersion));
      // Together with the first and last versions, the count shows that none was skipped: starting
      // at 13, the first is 14 and there are kSchemaVersion - 13 in all.
      EXPECT_EQ(applied.size(), kSchemaVersion - c.start);
    }
    // A file from a newer program keeps its 99 and is not marked down to this schema.
    EXPECT_EQ(pragma(*store, "user_version"), std::max<std::int64_t>(c.start, kSchemaVersion));
  }
}

TEST_F(StoreTest, AFailedMigrationLeavesThePreviousVersionAndIsTriedAgain) {
  make_file_at_version(path_, 5);
  // Migration 6 creates time_entries; a table of that name already there makes it fail.
  ASSERT_TRUE(other_connection(path_).execute_batch("CREATE TABLE time_entries (x)"));

  auto failed = open_store_file(path_);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Db);
  auto check = other_connection(path_);
  EXPECT_EQ(check.query_integer("PRAGMA user_version").value(), 5);
  // Nothing of the failed migration stays, and its write lock was given back.
  EXPECT_EQ(check.query_integer("SELECT count(*) FROM sqlite_master WHERE name = 'idx_time_entries_issue'").value(), 0);
  // With no timeout on this connection, BEGIN IMMEDIATE would fail if the failed opening still
  // held the write lock. Dropping the table clears the way for migration 6 to succeed on the next
  // try.
  ASSERT_TRUE(check.execute_batch("BEGIN IMMEDIATE; DROP TABLE time_entries; COMMIT"));

  Store store = open();
  EXPECT_EQ(pragma(store, "user_version"), kSchemaVersion);
}

TEST_F(StoreTest, TheOriginBelongsToEachHandleAndTheConnectionIsShared) {
  Store store = open();
  Store assistant = store.with_via("assistant");
  Store copy = assistant;
  EXPECT_EQ(store.via(), "app");
  EXPECT_EQ(assistant.via(), "assistant");
  EXPECT_EQ(copy.via(), "assistant");
  EXPECT_EQ(copy.with_via("app").via(), "app");
  EXPECT_EQ(assistant.via(), "assistant");
  // One connection behind every handle: a write not yet committed through one
  // is seen through the others.
  ASSERT_TRUE(assistant.lock()->conn().execute_batch("BEGIN; INSERT INTO settings (key, value) VALUES ('k', 'v')"));
  // Each lock here is a temporary that ends with its statement, so the handles can take turns
  // while the SQL transaction stays open on the connection they share.
  EXPECT_EQ(store.lock()->conn().query_integer("SELECT count(*) FROM settings WHERE key = 'k'").value(), 1);
  ASSERT_TRUE(copy.lock()->conn().execute_batch("ROLLBACK"));
}

TEST_F(StoreTest, DataVersionMovesOnlyForOtherConnectionsCommits) {
  Store store = open();
  auto v0 = data_version(store).value();
  {
    // The block returns the lock before the version is read again. The store's own commit must
    // leave the number as it was.
    auto lock = store.lock();
    ASSERT_TRUE(lock->conn().execute_batch("INSERT INTO settings (key, value) VALUES ('a', '1')"));
  }
  EXPECT_EQ(data_version(store).value(), v0);
  ASSERT_TRUE(other_connection(path_).execute_batch("INSERT INTO settings (key, value) VALUES ('b', '2')"));
  EXPECT_NE(data_version(store).value(), v0);
}

TEST_F(StoreTest, AnOperationEndingAbnormallyPoisonsTheStoreAndFreesTheFile) {
  Store store = open();
  // A write that fails as a value poisons nothing.
  ASSERT_EQ(create_label(store, "no-workspace", "Bug", "#000").error().kind(), ErrorKind::Db);
  ASSERT_TRUE(store.lock());
  // The exception leaves while the lock is held, which is what poisons the store. By then 'half'
  // is committed and must survive, whereas 'x' sits in a second transaction, opened by SQL text
  // and never committed.
  try {
    auto lock = store.lock();
    ASSERT_TRUE(lock);
    auto tx = Transaction::begin(lock->conn());
    ASSERT_TRUE(tx);
    ASSERT_TRUE(lock->conn().execute_batch("INSERT INTO settings (key, value) VALUES ('half', 'done')"));
    tx->commit().value();  // fine
    ASSERT_TRUE(lock->conn().execute_batch("BEGIN IMMEDIATE; INSERT INTO settings (key, value) VALUES ('x', 'y')"));
    throw std::runtime_error("unexpected failure");
  } catch (const std::runtime_error&) {
  }
  // A handle made after the failure is refused as well: the poison belongs to what the handles
  // share, not to one handle.
  for (auto r : {store.lock().error(), store.with_via("assistant").lock().error()}) {
    EXPECT_EQ(r.kind(), ErrorKind::Conflict);
    EXPECT_EQ(r.display(), "the database lock was poisoned by a failed write");
  }
  EXPECT_EQ(data_version(store).error().kind(), ErrorKind::Conflict);
  EXPECT_EQ(migrate_store(store).error().kind(), ErrorKind::Conflict);

  // The open transaction was rolled back: another program can write at once.
  auto other = other_connection(path_);
  ASSERT_TRUE(other.execute_batch("BEGIN IMMEDIATE; COMMIT"));
  EXPECT_EQ(other.query_integer("SELECT count(*) FROM settings WHERE key = 'x'").value(), 0);
  EXPECT_EQ(other.query_integer("SELECT count(*) FROM settings WHERE key = 'half'").value(), 1);
}

TEST_F(StoreTest, OpeningFailuresAreDbErrors) {
  // The second path has a NUL inside. Its length is given explicitly, as otherwise the string
  // would end at "a" and name an ordinary file.
  for (std::string path : {std::string("/nonexistent-folder/x/wenlo.db"), std::string("a\0b", 3)}) {
    auto s = open_store_file(path);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), ErrorKind::Db);
  }
  // Not a database at all.
  ASSERT_TRUE(other_connection(path_).execute_batch("PRAGMA user_version = 1"));
  // Mode "r+b" overwrites the existing file from its start, where SQLite keeps the header that
  // identifies a database.
  std::FILE* f = std::fopen(path_.c_str(), "r+b");
  ASSERT_TRUE(f);
  std::fputs("this is not a database file at all, not at all.......", f);
  std::fclose(f);
  auto s = open_store_file(path_);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), ErrorKind::Db);
}

// A deferred transaction that reads, then finds another program committed
// before its first write, fails at once without waiting. Ours take the write
// lock first, so the racing writer is the one that waits.
TEST_F(StoreTest, WriteTransactionsTakeTheWriteLockBeforeReading) {
  Store store = open();
  auto other = other_connection(path_);

  auto lock = store.lock();
  auto tx = Transaction::begin(lock->conn());
  ASSERT_TRUE(tx);
  ASSERT_TRUE(lock->conn().query_integer("SELECT count(*) FROM settings"));
  auto blocked = other.execute_batch("INSERT INTO settings (key, value) VALUES ('other', '1')");
  ASSERT_FALSE(blocked);
  // The low byte of an extended result code is the primary code, so any kind of busy error
  // matches.
  EXPECT_EQ(blocked.error().db_error().code & 0xff, SQLITE_BUSY);
  ASSERT_TRUE(lock->conn().execute_batch("INSERT INTO settings (key, value) VALUES ('mine', '1')"));
  ASSERT_TRUE(tx->commit());
  EXPECT_FALSE(lock->conn().in_transaction());

  // The same race with a deferred transaction, for contrast.
  ASSERT_TRUE(lock->conn().execute_batch("BEGIN DEFERRED"));
  // This read fixes the snapshot the transaction works on. In WAL mode a reader does not block a
  // writer, so the other program's commit succeeds and leaves that snapshot out of date.
  ASSERT_TRUE(lock->conn().query_integer("SELECT count(*) FROM settings"));
  ASSERT_TRUE(other.execute_batch("INSERT INTO settings (key, value) VALUES ('other', '1')"));
  auto late = lock->conn().execute_batch("INSERT INTO settings (key, value) VALUES ('mine2', '1')");
  ASSERT_FALSE(late);
  // Compares the full extended code: waiting cannot help here, because the transaction has to be
  // restarted to see the newer data.
  EXPECT_EQ(late.error().db_error().code, SQLITE_BUSY_SNAPSHOT);
  ASSERT_TRUE(lock->conn().execute_batch("ROLLBACK"));
}

TEST_F(StoreTest, GuardsRollBackWhatIsNotCommittedOrReleased) {
  Store store = open();
  auto lock = store.lock();
  auto& conn = lock->conn();
  // Queries the connection directly, since the test already holds the lock.
  auto count = [&] { return conn.query_integer("SELECT count(*) FROM settings").value(); };
  {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(conn.execute_batch("INSERT INTO settings VALUES ('a', '1')"));
    {
      auto sp = Savepoint::begin(conn, "remote_row");
      ASSERT_TRUE(sp);
      ASSERT_TRUE(conn.execute_batch("INSERT INTO settings VALUES ('b', '1')"));
    }  // rolled back to the savepoint
    EXPECT_EQ(count(), 1);
    {
      auto sp = Savepoint::begin(conn, "remote_links");
      ASSERT_TRUE(conn.execute_batch("INSERT INTO settings VALUES ('c', '1')"));
      // Releasing keeps the row but does not commit it; it now shares the fate of the outer
      // transaction. The count goes from 1 (a) to 2 (a and c), then to 0 when that transaction
      // ends without a commit.
      ASSERT_TRUE(sp->release());
    }
    EXPECT_EQ(count(), 2);
  }  // the whole transaction rolled back
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(conn.in_transaction());
  // SQLite cannot bind a savepoint name as a parameter, so a name that is not a simple word is
  // refused.
  EXPECT_FALSE(Savepoint::begin(conn, "x; DROP TABLE settings"));
}

TEST_F(StoreTest, AFailedCommitIsRolledBack) {
  Store store = open();
  auto lock = store.lock();
  auto& conn = lock->conn();
  // A deferred foreign key is checked at commit, so the insert below succeeds and the commit is
  // the step that fails.
  ASSERT_TRUE(conn.execute_batch("CREATE TABLE parent (id TEXT PRIMARY KEY);"
                                 "CREATE TABLE child (p TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
  auto tx = Transaction::begin(conn);
  ASSERT_TRUE(conn.execute_batch("INSERT INTO child VALUES ('missing')"));
  auto s = tx->commit();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().db_error().code, SQLITE_CONSTRAINT_FOREIGNKEY);
  // After such a failure SQLite itself leaves the transaction open, so commit() has to roll it
  // back; otherwise the connection would keep the write lock.
  EXPECT_FALSE(conn.in_transaction());
  EXPECT_EQ(conn.query_integer("SELECT count(*) FROM child").value(), 0);
}

}  // namespace
}  // namespace wenlo
