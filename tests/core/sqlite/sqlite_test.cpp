/*
 * Exercises the SQLite wrapper on real databases: in memory, or in temporary folders where locks
 * and file modes matter. Typed reads must refuse a wrong storage type, a missing column and an
 * integer out of range. Cached statements go back to their connection's cache when their scope
 * ends, reset and with their bindings cleared, and statements and transactions keep working when
 * the Connection is moved. Several tests look past the wrapper, through handle(), at SQLite's own
 * list of statements.
 */
#include "core/sqlite/sqlite.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/try.hpp"
#include "core/sqlite/transaction.hpp"

namespace wenlo::sqlite {
namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own in-memory database.
// The connection sits in an optional because opening it can fail and is left to SetUp.
class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = Connection::open(":memory:");
    ASSERT_TRUE(c) << c.error().display();
    conn_.emplace(std::move(*c));
    ASSERT_TRUE(conn().execute_batch("PRAGMA foreign_keys = ON;"
                                     "CREATE TABLE p (id TEXT PRIMARY KEY);"
                                     "CREATE TABLE t (a, b TEXT REFERENCES p(id), UNIQUE (a));"));
  }
  Connection& conn() { return *conn_; }

  // Runs "SELECT <expr>" and hands its one row to `check`.
  template <class F>
  void with_value(const std::string& expr, F check) {
    auto st = conn().prepare("SELECT " + expr + " AS v");
    ASSERT_TRUE(st) << st.error().display();
    auto row = st->next();
    ASSERT_TRUE(row && *row);
    check(**row);
  }

  std::optional<Connection> conn_;
};

TEST_F(SqliteTest, ReadsAreStrictAboutStorageTypes) {
  struct Case {
    const char* expr;
    bool text_ok, integer_ok, blob_ok, optional_text_ok;
  };
  // SQLite itself would turn 7 into text and '12' into a number on request; these reads refuse to.
  // The optional read lets NULL through but still refuses a 7.
  const Case cases[] = {
      {"'x'", true, false, false, true},     {"''", true, false, false, true},
      {"7", false, true, false, false},      {"1.5", false, false, false, false},
      {"NULL", false, false, false, true},   {"x'00ff'", false, false, true, false},
      {"'12'", true, false, false, true},
  };
  for (const Case& c : cases) {
    with_value(c.expr, [&](const Row& r) {
      EXPECT_EQ(r.text(0).has_value(), c.text_ok) << c.expr;
      EXPECT_EQ(r.integer(0).has_value(), c.integer_ok) << c.expr;
      EXPECT_EQ(r.blob(0).has_value(), c.blob_ok) << c.expr;
      EXPECT_EQ(r.optional_text(0).has_value(), c.optional_text_ok) << c.expr;
      if (!c.integer_ok) {
        EXPECT_EQ(r.integer(0).error().kind(), ErrorKind::Db);
      }
    });
  }
}

TEST_F(SqliteTest, NamedReadsAndMissingColumns) {
  with_value("'hello'", [](const Row& r) {
    EXPECT_EQ(r.text("v").value(), "hello");
    EXPECT_FALSE(r.text("w"));
    EXPECT_FALSE(r.text(1));
    // A missing column is an error even for the optional reads; reported as a null, a misspelt
    // name would pass unseen.
    EXPECT_FALSE(r.optional_text(1));
    EXPECT_FALSE(r.optional_integer(-1));
  });
}

TEST_F(SqliteTest, NamedReadsFindEachColumnOnEveryRowInAnyOrder) {
  auto st = conn().prepare(
      "SELECT n, n * 10 AS tens, 'x' || n AS label FROM (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3) "
      "ORDER BY n");
  ASSERT_TRUE(st);
  // Out of the selected order, one name twice and one missing, on every row.
  auto rows = st->all([](const Row& r) -> Result<std::string> {
    auto label = TRY(r.text("label"));
    auto n = TRY(r.integer("n"));
    auto tens = TRY(r.integer("tens"));
    auto again = TRY(r.text("label"));
    if (r.text("none")) return fail(invalid_error("a missing column was found"));
    return label + " " + std::to_string(n) + " " + std::to_string(tens) + " " + again;
  });
  ASSERT_TRUE(rows) << rows.error().display();
  EXPECT_EQ(*rows, (std::vector<std::string>{"x1 1 10 x1", "x2 2 20 x2", "x3 3 30 x3"}));
}

TEST_F(SqliteTest, NarrowReadsRefuseOutOfRangeIntegers) {
  struct Case {
    const char* expr;
    bool int32_ok, uint32_ok;
  };
  // The upper limits are 2^31 - 1 and 2^32 - 1, the lower ones -2^31 and 0. A value past them is
  // refused rather than wrapped: 4294967296 cut to 32 bits would read as 0.
  const Case cases[] = {
      {"2147483647", true, true}, {"2147483648", false, true}, {"-1", true, false},
      {"4294967295", false, true}, {"4294967296", false, false}, {"-2147483649", false, false},
  };
  for (const Case& c : cases) {
    with_value(c.expr, [&](const Row& r) {
      EXPECT_EQ(r.int32(0).has_value(), c.int32_ok) << c.expr;
      EXPECT_EQ(r.uint32(0).has_value(), c.uint32_ok) << c.expr;
    });
  }
}

TEST_F(SqliteTest, FlagsAreAnyNonZeroInteger) {
  with_value("2", [](const Row& r) { EXPECT_TRUE(r.flag(0).value()); });
  with_value("0", [](const Row& r) { EXPECT_FALSE(r.flag(0).value()); });
  with_value("'1'", [](const Row& r) { EXPECT_FALSE(r.flag(0)); });
}

TEST_F(SqliteTest, EmptyTextAndBlobBindAsValuesNotNull) {
  auto st = conn().prepare("SELECT typeof(?1), typeof(?2), typeof(?3), typeof(?4)");
  ASSERT_TRUE(st);
  // An empty vector may hand out a null data pointer, and SQLite binds a null pointer as NULL, so
  // empty values need care of their own when bound.
  ASSERT_TRUE(st->bind_all(std::string(), Bytes{}, std::optional<std::string>(), std::optional<std::int64_t>(3)));
  auto row = st->next();
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->text(0).value(), "text");
  EXPECT_EQ((*row)->text(1).value(), "blob");
  EXPECT_EQ((*row)->text(2).value(), "null");
  EXPECT_EQ((*row)->text(3).value(), "integer");
}

TEST_F(SqliteTest, ConstraintFailuresCarryExtendedCodes) {
  struct Case {
    const char* sql;
    int code;
  };
  const Case cases[] = {
      {"INSERT INTO t (a) VALUES (1)", SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO t (a, b) VALUES (2, 'nobody')", SQLITE_CONSTRAINT_FOREIGNKEY},
      {"SELECT * FROM missing", SQLITE_ERROR},
  };
  // Makes the first case a duplicate. The second uses a = 2, so the foreign key alone can fail.
  ASSERT_TRUE(conn().execute_batch("INSERT INTO t (a) VALUES (1)"));
  for (const Case& c : cases) {
    auto s = conn().execute_batch(c.sql);
    ASSERT_FALSE(s) << c.sql;
    EXPECT_EQ(s.error().db_error().code, c.code) << c.sql << ": " << s.error().display();
  }
  auto s = conn().execute_batch("INSERT INTO t (a) VALUES (1)");
  EXPECT_EQ(s.error().display(), "database error: UNIQUE constraint failed: t.a");
}

// No statement may stay mid-result after its scope: an unfinished read would
// hold a read transaction open and keep the write-ahead log from being reset.
TEST_F(SqliteTest, StatementsAreResetWhenTheirScopeEnds) {
  ASSERT_TRUE(conn().execute_batch("INSERT INTO t (a) VALUES (1), (2), (3)"));
  for (bool cached : {false, true}) {
    {
      auto st = cached ? conn().prepare_cached("SELECT a FROM t") : conn().prepare("SELECT a FROM t");
      ASSERT_TRUE(st);
      auto row = st->next();
      ASSERT_TRUE(row && *row);
      // Shows that the statement really is mid-result, with one of three rows read; otherwise the
      // check below would prove nothing.
      EXPECT_TRUE(sqlite3_stmt_busy(st->handle()));
    }
    for (sqlite3_stmt* s = sqlite3_next_stmt(conn().handle(), nullptr); s; s = sqlite3_next_stmt(conn().handle(), s))
      EXPECT_FALSE(sqlite3_stmt_busy(s));
  }
}

TEST_F(SqliteTest, CachedStatementsAreReusedWithFreshBindings) {
  for (int i = 0; i < 3; ++i) {
    auto st = conn().prepare_cached("SELECT ?1 + 1");
    ASSERT_TRUE(st);
    if (i < 2) {
      ASSERT_TRUE(st->bind(1, i));  // the third run sees its bindings cleared
    }
    // The runs give 0 + 1 = 1, then 1 + 1 = 2, then NULL, since an unbound parameter is NULL.
    // sqlite3_reset keeps bindings, so without clearing them the third run would give 2 again.
    auto v = st->first([](const Row& r) { return r.optional_integer(0); });
    ASSERT_TRUE(v && *v);
    EXPECT_EQ(**v, i < 2 ? std::optional<std::int64_t>(i + 1) : std::nullopt);
  }
  EXPECT_EQ(conn().cached_statements(), 1u);
}

TEST_F(SqliteTest, CacheKeepsTheMostRecentlyUsed) {
  auto use = [&](int n) {
    auto st = conn().prepare_cached("SELECT " + std::to_string(n));
    ASSERT_TRUE(st);
  };
  // Four more than fit push out statements 0 to 3. The 100 used below has to be a new text, which
  // holds while the cache size is under 97.
  const int used = static_cast<int>(Connection::kStatementCacheSize) + 4;
  for (int n = 0; n < used; ++n) use(n);
  EXPECT_EQ(conn().cached_statements(), Connection::kStatementCacheSize);
  // Statement 4 is the oldest still cached; using it saves it from eviction.
  use(4);
  use(100);
  auto count = [&] {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(conn().handle(), nullptr); s; s = sqlite3_next_stmt(conn().handle(), s))
      n += std::string(sqlite3_sql(s)) == "SELECT 4" || std::string(sqlite3_sql(s)) == "SELECT 5" ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count(), 1);  // 4 stayed, 5 went
}

TEST_F(SqliteTest, TwoStatementsOfOneTextCanBeOpenAtOnce) {
  ASSERT_TRUE(conn().execute_batch("INSERT INTO t (a) VALUES (1), (2)"));
  auto outer = conn().prepare_cached("SELECT a FROM t ORDER BY a");
  ASSERT_TRUE(outer);
  auto first = outer->next();
  ASSERT_TRUE(first && *first);
  // The first copy is out and mid-result, so this call has to supply another; stepping a shared
  // one would move the outer read off its row.
  auto inner = conn().prepare_cached("SELECT a FROM t ORDER BY a");
  ASSERT_TRUE(inner);
  auto all = inner->all([](const Row& r) { return r.integer(0); });
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 2u);
  EXPECT_EQ((*first)->integer(0).value(), 1);
}

// A statement (and a transaction) shares its connection's state: moving the
// Connection handle leaves it working and returning to the right cache, and
// closing the Connection first leaves it usable until it goes.
TEST(SqliteLifetime, StatementsOutliveAndFollowTheirConnection) {
  auto opened = Connection::open(":memory:");
  ASSERT_TRUE(opened);
  std::optional<Connection> first(std::move(*opened));
  ASSERT_TRUE(first->execute_batch("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2)"));
  auto cached = first->prepare_cached("SELECT a FROM t ORDER BY a");
  ASSERT_TRUE(cached);
  auto row = cached->next();
  ASSERT_TRUE(row && *row);
  auto tx = Transaction::begin(*first);
  ASSERT_TRUE(tx);

  Connection moved = std::move(*first);
  // Destroys the emptied handle, so that anything still pointing at it instead of at the shared
  // state would be left dangling.
  first.reset();
  EXPECT_EQ((*row)->integer(0).value(), 1);
  ASSERT_TRUE(moved.execute_batch("INSERT INTO t VALUES (3)"));
  // The transaction began through the old handle and the insert went through the new one. Both
  // reach the same SQLite connection, so the commit keeps row 3.
  ASSERT_TRUE(tx->commit());
  { auto done = std::move(*cached); }
  EXPECT_EQ(moved.cached_statements(), 1u);  // back in the moved handle's cache

  std::optional<Statement> orphan;
  {
    Connection last = std::move(moved);
    auto st = last.prepare_cached("SELECT count(*) FROM t");
    ASSERT_TRUE(st);
    orphan.emplace(std::move(*st));
  }
  // The Connection named last is gone by now, yet its statement still runs and counts the two
  // first rows and the one committed above.
  auto n = orphan->first([](const Row& r) { return r.integer(0); });
  ASSERT_TRUE(n && *n);
  EXPECT_EQ(**n, 3);
  orphan.reset();  // gives itself back to a cache only it still holds, which then closes
}

// A writer waits for another connection's lock up to its limit: it gets in
// once the other lets go, and fails as busy when the other holds on past it.
TEST(SqliteBusy, AWriterWaitsForTheLockUpToItsLimit) {
  std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-busy-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(pattern.data());
  // A file is needed here, as two opens of ":memory:" would give two separate databases with no
  // lock between them.
  auto a = Connection::open((dir / "b.db").string());
  auto b = Connection::open((dir / "b.db").string());
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->execute_batch("PRAGMA journal_mode = WAL; CREATE TABLE t (x);"));

  ASSERT_TRUE(b->set_busy_timeout(5000));
  // BEGIN IMMEDIATE takes the write lock at once and before the thread starts, so b normally finds
  // it taken. The hold of 50 ms is far inside the limit of 5000 ms, which leaves room for a slow
  // machine.
  ASSERT_TRUE(a->execute_batch("BEGIN IMMEDIATE"));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(a->execute_batch("COMMIT"));
  });
  EXPECT_TRUE(b->execute_batch("BEGIN IMMEDIATE; INSERT INTO t VALUES (1); COMMIT;"));
  // Joined before a is used again here, so that two threads are never on that connection at the
  // same time.
  release.join();

  ASSERT_TRUE(b->set_busy_timeout(200));
  ASSERT_TRUE(a->execute_batch("BEGIN IMMEDIATE"));
  const auto start = std::chrono::steady_clock::now();
  auto refused = b->execute_batch("BEGIN IMMEDIATE");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  ASSERT_FALSE(refused);
  // The low byte is the primary result code; extended codes carry their detail above it.
  EXPECT_EQ(refused.error().db_error().code & 0xff, SQLITE_BUSY);
  EXPECT_TRUE(a->execute_batch("COMMIT"));
  std::filesystem::remove_all(dir);
}

TEST(SqliteOpen, UnopenableFileIsADbError) {
  auto c = Connection::open("/nonexistent-folder/for/sure/x.db");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind(), ErrorKind::Db);
  EXPECT_EQ(c.error().db_error().code & 0xff, SQLITE_CANTOPEN);
}

// A database holds everything the user wrote: whatever the umask, a new one
// and its journal files are the user's alone. An existing file keeps its mode.
TEST(SqliteOpen, NewDatabaseFilesAreTheUsersAlone) {
  std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-sqlite-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(pattern.data());
  // Under 022 a file created in the ordinary way is readable by others, so the 0600 expected below
  // has to come from open. The umask belongs to the whole process and is put back at the end.
  const mode_t was = ::umask(022);
  auto mode_of = [](const std::filesystem::path& at) {
    struct stat st {};
    return ::stat(at.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  {
    auto c = Connection::open((dir / "new.db").string());
    ASSERT_TRUE(c) << c.error().display();
    // Switching to the write-ahead log and writing brings the -wal and -shm files into being. The
    // modes are read while c is still open, because SQLite normally deletes both when the last
    // connection closes.
    ASSERT_TRUE(c->execute_batch("PRAGMA journal_mode = WAL; CREATE TABLE t (a); INSERT INTO t VALUES (1);"));
    for (const char* name : {"new.db", "new.db-wal", "new.db-shm"}) EXPECT_EQ(mode_of(dir / name), 0600u) << name;
  }
  std::ofstream(dir / "old.db").flush();
  ::chmod((dir / "old.db").c_str(), 0640);
  EXPECT_TRUE(Connection::open((dir / "old.db").string()));
  EXPECT_EQ(mode_of(dir / "old.db"), 0640u);
  EXPECT_TRUE(Connection::open("file:" + (dir / "uri.db").string() + "?mode=rwc"));
  ::umask(was);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wenlo::sqlite
