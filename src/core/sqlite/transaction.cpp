/*
 * Ends each transaction or savepoint at most once by using conn_ as the mark of an open guard.
 * Commit, release and rollback empty it before running their SQL, and a move empties the source,
 * so the destructor rolls back just the guards still holding a connection.
 */
#include "core/sqlite/transaction.hpp"

#include <sqlite3.h>

#include <utility>

#include "core/base/try.hpp"
#include "core/sqlite/connection_state.hpp"

namespace wenlo {

// The guard is made after BEGIN succeeds, so a failed start leaves nothing to roll back.
Result<Transaction> Transaction::begin(sqlite::Connection& conn) {
  TRY(conn.execute_batch("BEGIN IMMEDIATE"));
  return Transaction(conn.state_);
}

Transaction::Transaction(Transaction&& other) noexcept : conn_(std::move(other.conn_)) {}

Transaction::~Transaction() {
  if (conn_) (void)rollback();
}

Status Transaction::commit() {
  auto conn = std::exchange(conn_, nullptr);
  if (!conn) return fail(sqlite::db_error(SQLITE_MISUSE, "the transaction has already ended"));
  auto s = conn->execute_batch("COMMIT");
  // A commit that failed (busy, disk full) can leave the transaction open.
  if (!s && conn->in_transaction()) (void)conn->execute_batch("ROLLBACK");
  return s;
}

Status Transaction::rollback() {
  auto conn = std::exchange(conn_, nullptr);
  // SQLite may already have ended the transaction on its own after an error.
  if (!conn || !conn->in_transaction()) return {};
  return conn->execute_batch("ROLLBACK");
}

Result<Savepoint> Savepoint::begin(sqlite::Connection& conn, std::string_view name) {
  bool ok = !name.empty();
  // The name is joined into the SQL text because SQLite takes no bound parameter there: "step_1"
  // passes, "a b" is refused.
  for (char c : name) ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
  if (!ok) return fail(sqlite::db_error(SQLITE_MISUSE, "invalid savepoint name: " + std::string(name)));
  TRY(conn.execute_batch("SAVEPOINT " + std::string(name)));
  return Savepoint(conn.state_, std::string(name));
}

Savepoint::Savepoint(Savepoint&& other) noexcept
    : conn_(std::move(other.conn_)), name_(std::move(other.name_)) {}

Savepoint::~Savepoint() {
  if (conn_) (void)rollback();
}

// Releasing an inner savepoint leaves its changes to the enclosing transaction; releasing an
// outermost one opened without BEGIN commits them.
Status Savepoint::release() {
  auto conn = std::exchange(conn_, nullptr);
  if (!conn) return fail(sqlite::db_error(SQLITE_MISUSE, "the savepoint has already ended"));
  return conn->execute_batch("RELEASE " + name_);
}

Status Savepoint::rollback() {
  auto conn = std::exchange(conn_, nullptr);
  if (!conn || !conn->in_transaction()) return {};
  // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack, so RELEASE has to
  // follow to remove it.
  return conn->execute_batch("ROLLBACK TO " + name_ + "; RELEASE " + name_);
}

}  // namespace wenlo
