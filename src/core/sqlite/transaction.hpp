// Transactions and named savepoints as scope guards: whatever is not committed
// or released when the guard goes is rolled back. A guard shares its
// connection's state (see sqlite.hpp), so it stays valid when the Connection
// handle moves.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

class Transaction {
 public:
  // "BEGIN IMMEDIATE": the write lock is taken (waiting up to the busy
  // timeout) before anything is read, so a read-then-write transaction never
  // fails at once because another program committed in between.
  static Result<Transaction> begin(sqlite::Connection& conn);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  // A failed commit is rolled back and answered as the Db error.
  Status commit();
  Status rollback();

 private:
  explicit Transaction(std::shared_ptr<sqlite::ConnectionState> conn) : conn_(std::move(conn)) {}
  std::shared_ptr<sqlite::ConnectionState> conn_;
};

class Savepoint {
 public:
  // Names are fixed words of the code (letters, digits and '_').
  static Result<Savepoint> begin(sqlite::Connection& conn, std::string_view name);

  Savepoint(Savepoint&& other) noexcept;
  Savepoint& operator=(Savepoint&&) = delete;
  ~Savepoint();

  Status release();
  // "ROLLBACK TO" and "RELEASE": undoes the work since the savepoint.
  Status rollback();

 private:
  Savepoint(std::shared_ptr<sqlite::ConnectionState> conn, std::string name)
      : conn_(std::move(conn)), name_(std::move(name)) {}
  std::shared_ptr<sqlite::ConnectionState> conn_;
  std::string name_;
};

}  // namespace wenlo
