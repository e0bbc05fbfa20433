// How a store operation reaches the connection: locked for one read, or
// locked inside one transaction; the statements themselves go through the
// query helpers of the SQLite layer, with timestamps in the stored form.
#pragma once

#include <string_view>
#include <type_traits>

#include "core/base/core_error.hpp"
#include "core/base/try.hpp"
#include "core/sqlite/query.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/store.hpp"
#include "core/store/stored_time.hpp"

namespace wenlo {

// Runs `body` on the locked connection: a read of one operation.
template <class F>
std::invoke_result_t<F, sqlite::Connection&> with_connection(const Store& store, F body) {
  auto lock = TRY(store.lock());
  return body(lock.conn());
}

// Every row of `sql` as `map` reads it, on the locked connection: a read of
// one operation.
template <class F, class... A>
auto load_all(const Store& store, std::string_view sql, F map, const A&... args) {
  return with_connection(store, [&](sqlite::Connection& conn) { return query_all(conn, sql, map, args...); });
}

// Runs `body` on the locked connection inside one transaction, committed when
// `body` succeeds and rolled back, with everything it wrote, when it fails.
// Inside a transaction this thread already holds, `body` gets a savepoint of
// its own instead: its writes are undone alone, and commit with the outer one.
template <class F>
std::invoke_result_t<F, sqlite::Connection&> in_transaction(const Store& store, F body) {
  auto lock = TRY(store.lock());
  if (lock.conn().in_transaction()) {
    auto sp = TRY(Savepoint::begin(lock.conn(), "nested_operation"));
    auto result = body(lock.conn());
    if (!result) return result;  // the guard rolls back to the savepoint
    TRY(sp.release());
    return result;
  }
  auto tx = TRY(Transaction::begin(lock.conn()));
  auto result = body(lock.conn());
  if (!result) return result;
  TRY(tx.commit());
  return result;
}

}  // namespace wenlo
