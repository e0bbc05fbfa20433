// Transactions and named savepoints as scope guards: whatever is not committed
// or released when the guard goes is rolled back.
#pragma once

#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/store/sqlite.hpp"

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
  explicit Transaction(sqlite::Connection& conn) : conn_(&conn) {}
  sqlite::Connection* conn_;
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
  Savepoint(sqlite::Connection& conn, std::string name) : conn_(&conn), name_(std::move(name)) {}
  sqlite::Connection* conn_;
  std::string name_;
};

}  // namespace wenlo
