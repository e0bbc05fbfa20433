#include "core/store/store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "core/base/try.hpp"
#include "core/schema/migrations.hpp"

namespace wenlo {

struct Store::Shared {
  explicit Shared(sqlite::Connection c) : conn(std::move(c)) {}
  std::recursive_mutex mutex;
  std::atomic<bool> poisoned{false};
  sqlite::Connection conn;
  std::map<std::type_index, std::shared_ptr<void>> kept;
};

// ---- Store ----

Result<StoreLock> Store::lock() const {
  StoreLock lock(shared_.get());
  if (shared_->poisoned.load()) return fail(conflict_error(kPoisonedMessage));
  return lock;
}

Store Store::with_via(std::string_view via) const {
  Store handle(*this);
  handle.via_ = via;
  return handle;
}

std::shared_ptr<void>& Store::kept_slot(const std::type_info& type) const { return shared_->kept[std::type_index(type)]; }

Timestamp Store::now() const { return clock_ ? clock_() : shared_->conn.now(); }

Store Store::with_clock(Clock clock) const {
  Store handle(*this);
  handle.clock_ = std::move(clock);
  return handle;
}

// ---- StoreLock ----

StoreLock::StoreLock(Store::Shared* shared)
    : shared_(shared), lock_(shared->mutex), uncaught_at_start_(std::uncaught_exceptions()) {}

StoreLock::StoreLock(StoreLock&& other) noexcept
    : shared_(other.shared_), lock_(std::move(other.lock_)), uncaught_at_start_(other.uncaught_at_start_) {}

StoreLock::~StoreLock() {
  if (!lock_.owns_lock()) return;
  if (std::uncaught_exceptions() > uncaught_at_start_) {
    // The operation ended abnormally: give the file's write lock back to the
    // other programs, and refuse further work on a connection in an unknown state.
    if (shared_->conn.in_transaction()) (void)shared_->conn.execute_batch("ROLLBACK");
    shared_->poisoned.store(true);
  }
}

sqlite::Connection& StoreLock::conn() const { return shared_->conn; }

// ---- opening ----

namespace {

// Opening waits longer than a write: another program may be creating or
// migrating the file, once, and that can take more than a write's limit on a
// slow machine.
constexpr int kOpeningWaitMs = 60000;
constexpr auto kWalRetryLimit = std::chrono::milliseconds(kOpeningWaitMs);

bool is_busy(const CoreError& e) {
  int primary = e.db_error().code & 0xff;
  return e.kind() == ErrorKind::Db && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

// Switching a brand-new file to write-ahead logging answers "database is
// locked" at once, without the busy handler, when another program is creating
// the same file at that moment; try again for a bounded time.
Status switch_to_wal(sqlite::Connection& conn) {
  auto deadline = std::chrono::steady_clock::now() + kWalRetryLimit;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    auto s = conn.execute_batch("PRAGMA journal_mode = WAL");
    if (s || !is_busy(s.error()) || std::chrono::steady_clock::now() >= deadline) return s;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

Status apply_connection_settings(sqlite::Connection& conn) {
  // The busy timeout comes first so that everything after it waits for
  // another program's lock instead of failing.
  TRY(conn.set_busy_timeout(kBusyTimeoutMs));
  TRY(conn.execute_batch("PRAGMA foreign_keys = ON"));
  TRY(switch_to_wal(conn));
  // Statement and savepoint journals stay in memory: they are short-lived and
  // a file for each of them is most of the cost of an operation made of others.
  TRY(conn.execute_batch("PRAGMA temp_store = MEMORY"));
  // SQLite's 2 MB default spills large transactions (a workspace's snapshot,
  // an import) to the file and reads the same pages back many times.
  TRY(conn.execute_batch("PRAGMA cache_size = -16384"));
  return conn.execute_batch("PRAGMA synchronous = FULL");
}

}  // namespace

Result<Store> open_store_file(const std::string& path, const MigrationObserver& observer) {
  if (path.find('\0') != std::string::npos)
    return fail(sqlite::db_error(SQLITE_CANTOPEN, "the database path contains a NUL character"));
  auto conn = TRY(sqlite::Connection::open(path));
  return open_store(std::move(conn), observer);
}

Result<Store> open_store(sqlite::Connection conn, const MigrationObserver& observer) {
  TRY(apply_connection_settings(conn));
  Store store(std::make_shared<Store::Shared>(std::move(conn)));
  TRY(migrate_store(store, observer));
  return store;
}

Result<std::int32_t> migrate_store(const Store& store, const MigrationObserver& observer) {
  auto lock = TRY(store.lock());
  TRY(lock.conn().set_busy_timeout(kOpeningWaitMs));
  auto migrated = run_migrations(lock.conn(), observer);
  TRY(lock.conn().set_busy_timeout(kBusyTimeoutMs));
  return migrated;
}

Result<std::int64_t> data_version(const Store& store) {
  auto lock = TRY(store.lock());
  return lock.conn().query_integer("PRAGMA data_version");
}

}  // namespace wenlo
