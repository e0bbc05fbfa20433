// The store handle: the one SQLite connection of the process behind a mutex,
// and the origin text its caller stamps on new rows. Copies of a Store are
// handles to the same connection; it closes when the last one goes. The
// origin belongs to the handle, never to the connection, so one caller's
// origin cannot relabel another's writes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/enums.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

struct Migration;
class StoreLock;

class Store {
 public:
  struct Shared;
  explicit Store(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  // Waits for the connection; Conflict once an exception unwound through a
  // StoreLock (see there). A write that fails as a value poisons nothing.
  // A thread holding the lock may take it again: an operation made of other
  // operations (an import) runs them inside its own transaction.
  Result<StoreLock> lock() const;

  // The origin written into the `via` column of new rows: "app" unless the
  // handle was made with another. Each operation reads it once.
  const std::string& via() const { return via_; }
  // A handle to the same connection whose writes carry this origin.
  Store with_via(std::string_view via) const;

  // The time this handle's operations write: its clock's when it has one,
  // else its connection's (the system's unless one was set there).
  Timestamp now() const;
  // A handle to the same connection whose operations take the time from `clock`.
  Store with_clock(Clock clock) const;

  // What the process keeps beside its connection (an index derived from the
  // rows), one of each type, made on first use and gone with the connection.
  // Touch it only while holding the lock.
  template <class T>
  T& kept() const {
    auto& slot = kept_slot(typeid(T));
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  std::shared_ptr<void>& kept_slot(const std::type_info& type) const;

  std::shared_ptr<Shared> shared_;
  std::string via_ = "app";
  Clock clock_;
};

// The connection, locked for one store operation. Only an exception unwinding
// through the holder poisons the store: the open transaction is rolled back
// (so the file's write lock is never left held for the other programs) and
// every later lock() answers Conflict. Errors answered as values leave the
// store usable; their transaction guards roll back what they wrote.
class StoreLock {
 public:
  StoreLock(StoreLock&& other) noexcept;
  StoreLock& operator=(StoreLock&&) = delete;
  ~StoreLock();

  sqlite::Connection& conn() const;
  sqlite::Connection* operator->() const { return &conn(); }

 private:
  friend class Store;
  explicit StoreLock(Store::Shared* shared);
  Store::Shared* shared_;
  std::unique_lock<std::recursive_mutex> lock_;
  int uncaught_at_start_;
};

inline constexpr int kBusyTimeoutMs = 5000;
inline constexpr const char* kPoisonedMessage = "the database lock was poisoned by a failed write";

// Told of each migration just before it is applied.
using MigrationObserver = std::function<void(const Migration&)>;

// Opens (creating when missing) and migrates the database file.
Result<Store> open_store_file(const std::string& path, const MigrationObserver& observer = {});
// Applies the connection settings to an open connection, then migrates.
Result<Store> open_store(sqlite::Connection conn, const MigrationObserver& observer = {});
// Brings the file to the newest schema; answers the version in force.
Result<std::int32_t> migrate_store(const Store& store, const MigrationObserver& observer = {});

// Changes when another connection commits to the file; compare for equality only.
Result<std::int64_t> data_version(const Store& store);

}  // namespace wenlo
