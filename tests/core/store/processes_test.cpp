// Several programs on one file at the same moment, as real processes.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "core/sqlite/transaction.hpp"
#include "core/store/child_processes.hpp"
#include "core/schema/migrations.hpp"
#include "core/store/store.hpp"
#include "core/store/temp_dir.hpp"
#include "core/store/test_store.hpp"
#include "core/replica/journal.hpp"

namespace wenlo {
namespace {

// Each round opens a file that does not exist yet, or one two migrations
// behind, from four processes at once: all four must succeed.
TEST(Processes, OpeningOneFileAtOnceSucceedsForAll) {
  for (int round = 0; round < 12; ++round) {
    test::TempDir dir;
    std::string path = dir.file("wenlo.db");
    if (round % 2 == 1) {
      auto conn = sqlite::Connection::open(path).value();
      for (const Migration& m : migrations()) {
        if (m.version > 13) break;
        ASSERT_TRUE(conn.execute_batch(m.sql));
      }
      ASSERT_TRUE(conn.execute_batch("PRAGMA user_version = 13"));
    }
    auto codes = test::run_together(4, [&](int) {
      auto store = open_store_file(path);
      if (!store) {
        std::fprintf(stderr, "open failed: %s\n", store.error().display().c_str());
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(codes, (std::vector<int>(4, 0))) << "round " << round;
    auto conn = sqlite::Connection::open(path).value();
    EXPECT_EQ(conn.query_integer("PRAGMA user_version").value(), kSchemaVersion);
  }
}

// Another program migrating a large file can hold it past a write's limit:
// opening waits for it instead of failing, and the limit of later writes is
// the usual one.
TEST(Processes, OpeningWaitsPastTheWriteLimitForAMigrationUnderWay) {
  test::TempDir dir;
  std::string path = dir.file("wenlo.db");
  auto holder = sqlite::Connection::open(path).value();
  for (const Migration& m : migrations()) {
    if (m.version > 13) break;
    ASSERT_TRUE(holder.execute_batch(m.sql));
  }
  ASSERT_TRUE(holder.execute_batch("PRAGMA user_version = 13; PRAGMA journal_mode = WAL; BEGIN IMMEDIATE"));
  std::thread migrating([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyTimeoutMs + 700));
    EXPECT_TRUE(holder.execute_batch("COMMIT"));
  });
  auto store = open_store_file(path);
  migrating.join();
  ASSERT_TRUE(store) << store.error().display();
  auto lock = store->lock().value();
  EXPECT_EQ(lock.conn().query_integer("PRAGMA user_version").value(), kSchemaVersion);
  EXPECT_EQ(lock.conn().busy_timeout(), kBusyTimeoutMs);
}

// One journalled change as the task operations make it: a row written and
// its entry, in one write transaction.
Status journalled_change(const Store& store, const std::string& key, int i) {
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  auto tx = Transaction::begin(lock->conn());
  if (!tx) return fail(tx.error());
  auto st = lock->conn().prepare_cached("INSERT INTO settings (key, value) VALUES (?1, ?2)");
  if (!st) return fail(st.error());
  if (auto s = st->bind_all(key, i); !s) return s;
  if (auto s = st->run(); !s) return s;
  Cycle before;
  before.id = key;
  Cycle after = before;
  after.number = i + 1;
  if (auto s = record_update_op(lock->conn(), "w", key, before, after); !s) return s;
  return tx->commit();
}

TEST(Processes, TwoWritersJournallingAtOnceNeverFailAndKeepClocksRising) {
  test::TempDir dir;
  std::string path = dir.file("wenlo.db");
  // Migrated beforehand: opening a new file at once is the test above.
  ASSERT_TRUE(test::open_test_store(path));
  constexpr int kChanges = 500;
  auto codes = test::run_together(2, [&](int child) {
    auto store = open_store_file(path);
    if (!store) {
      std::fprintf(stderr, "opening failed: %s\n", store.error().display().c_str());
      return 1;
    }
    for (int i = 0; i < kChanges; ++i) {
      auto s = journalled_change(*store, std::to_string(child) + ":" + std::to_string(i), i);
      if (!s) {
        std::fprintf(stderr, "change %d failed: %s\n", i, s.error().display().c_str());
        return 2;
      }
    }
    return 0;
  });
  EXPECT_EQ(codes, (std::vector<int>{0, 0}));

  // Both programs stamp with the file's one device: in commit order the
  // clocks must rise strictly, so none repeats.
  auto conn = sqlite::Connection::open(path).value();
  auto st = conn.prepare("SELECT hlc_wall, hlc_counter, device_id FROM sync_ops ORDER BY rowid");
  auto clocks = st->all([](const sqlite::Row& r) -> Result<Hlc> {
    return Hlc{r.integer(0).value(), r.uint32(1).value(), r.text(2).value()};
  });
  ASSERT_TRUE(clocks);
  ASSERT_EQ(clocks->size(), 2u * kChanges);
  for (std::size_t i = 1; i < clocks->size(); ++i)
    ASSERT_LT((*clocks)[i - 1], (*clocks)[i]) << "entry " << i;
  EXPECT_EQ(conn.query_integer("SELECT count(*) FROM settings WHERE key LIKE '%:%'").value(), 2 * kChanges);
}

// A program killed in the middle of a stream of writes leaves a sound file
// that holds every change it had committed, each with its journal entry.
TEST(Processes, AKilledWriterLosesNothingItCommitted) {
  test::TempDir dir;
  std::string path = dir.file("wenlo.db");
  ASSERT_TRUE(open_store_file(path));
  int acks[2];
  ASSERT_EQ(::pipe(acks), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(acks[0]);
    auto store = open_store_file(path);
    for (int i = 0; store; ++i) {
      if (!journalled_change(*store, "k" + std::to_string(i), i)) ::_exit(2);
      if (::write(acks[1], &i, sizeof i) != sizeof i) ::_exit(3);
    }
    ::_exit(1);
  }
  ::close(acks[1]);
  int last = -1;
  while (last < 200) ASSERT_EQ(::read(acks[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(acks[0]);
  ASSERT_TRUE(WIFSIGNALED(status));

  auto store = open_store_file(path);
  ASSERT_TRUE(store) << store.error().display();
  auto lock = store->lock();
  auto check = lock->conn().prepare("PRAGMA integrity_check");
  EXPECT_EQ(check->first([](const sqlite::Row& r) { return r.text(0); }).value(), std::optional<std::string>("ok"));
  auto& conn = lock->conn();
  auto committed = conn.query_integer("SELECT count(*) FROM settings WHERE key LIKE 'k%'").value();
  EXPECT_GT(committed, last);
  EXPECT_EQ(conn.query_integer("SELECT count(*) FROM settings WHERE key LIKE 'k%' AND CAST(value AS INTEGER) <= " +
                               std::to_string(last))
                .value(),
            last + 1);
  EXPECT_EQ(conn.query_integer("SELECT count(*) FROM sync_ops").value(), committed);
}

}  // namespace
}  // namespace wenlo
