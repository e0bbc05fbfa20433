/*
 * Issues the SQL for both guards under one rule: a non-null conn_ means the guard still has work
 * to end. Ending or moving a guard clears the pointer before anything else, so each ends at most
 * once and the destructor acts only on what was left open.
 */
#include "core/store/transaction.hpp"

#include <sqlite3.h>

#include <utility>

namespace wenlo {

Result<Transaction> Transaction::begin(sqlite::Connection& conn) {
  if (auto s = conn.execute_batch("BEGIN IMMEDIATE"); !s) return fail(s.error());
  return Transaction(conn);
}

Transaction::Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
  if (conn_) (void)rollback();
}

Status Transaction::commit() {
  sqlite::Connection* conn = std::exchange(conn_, nullptr);
  if (!conn) return fail(sqlite::db_error(SQLITE_MISUSE, "the transaction has already ended"));
  auto s = conn->execute_batch("COMMIT");
  // A commit that failed (busy, disk full) can leave the transaction open.
  if (!s && conn->in_transaction()) (void)conn->execute_batch("ROLLBACK");
  return s;
}

Status Transaction::rollback() {
  // A second rollback is a quiet success, whereas a second commit is answered as misuse.
  sqlite::Connection* conn = std::exchange(conn_, nullptr);
  // SQLite may already have ended the transaction on its own after an error.
  if (!conn || !conn->in_transaction()) return {};
  return conn->execute_batch("ROLLBACK");
}

Result<Savepoint> Savepoint::begin(sqlite::Connection& conn, std::string_view name) {
  bool ok = !name.empty();
  // The name is joined into the SQL text, as SQLite cannot bind it as a parameter. "remote_row"
  // passes; "remote-row" and an empty name are refused.
  for (char c : name) ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
  if (!ok) return fail(sqlite::db_error(SQLITE_MISUSE, "invalid savepoint name: " + std::string(name)));
  if (auto s = conn.execute_batch("SAVEPOINT " + std::string(name)); !s) return fail(s.error());
  return Savepoint(conn, std::string(name));
}

Savepoint::Savepoint(Savepoint&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), name_(std::move(other.name_)) {}

Savepoint::~Savepoint() {
  if (conn_) (void)rollback();
}

Status Savepoint::release() {
  sqlite::Connection* conn = std::exchange(conn_, nullptr);
  if (!conn) return fail(sqlite::db_error(SQLITE_MISUSE, "the savepoint has already ended"));
  return conn->execute_batch("RELEASE " + name_);
}

Status Savepoint::rollback() {
  sqlite::Connection* conn = std::exchange(conn_, nullptr);
  if (!conn || !conn->in_transaction()) return {};
  // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow to close it.
  return conn->execute_batch("ROLLBACK TO " + name_ + "; RELEASE " + name_);
}

}  // namespace wenlo
