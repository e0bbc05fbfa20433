// One statement through the connection's cache, bound and run in one call:
// the reads and writes of the store operations are mostly exactly that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/store/sqlite.hpp"
#include "core/store/store.hpp"
#include "core/store/transaction.hpp"

namespace wenlo {

template <class F>
using MappedRow = typename std::invoke_result_t<F, const sqlite::Row&>::value_type;

// The cached statement with the arguments bound to ?1, ?2, ...
template <class... A>
Result<sqlite::Statement> prepare_bound(sqlite::Connection& conn, std::string_view sql, const A&... args) {
  auto st = conn.prepare_cached(sql);
  if (!st) return fail(st.error());
  if (auto s = st->bind_all(args...); !s) return fail(s.error());
  return st;
}

// The first row mapped, or nullopt when none matches.
template <class F, class... A>
Result<std::optional<MappedRow<F>>> query_first(sqlite::Connection& conn, std::string_view sql, F map,
                                                const A&... args) {
  auto st = prepare_bound(conn, sql, args...);
  if (!st) return fail(st.error());
  return st->first(map);
}

// Every row mapped, in the statement's order.
template <class F, class... A>
Result<std::vector<MappedRow<F>>> query_all(sqlite::Connection& conn, std::string_view sql, F map,
                                            const A&... args) {
  auto st = prepare_bound(conn, sql, args...);
  if (!st) return fail(st.error());
  return st->all(map);
}

// Runs a statement that answers no rows; answers how many rows it changed.
template <class... A>
Result<std::int64_t> execute(sqlite::Connection& conn, std::string_view sql, const A&... args) {
  auto st = prepare_bound(conn, sql, args...);
  if (!st) return fail(st.error());
  if (auto s = st->run(); !s) return fail(s.error());
  return st->changes();
}

// The same when the count does not matter.
template <class... A>
Status run_sql(sqlite::Connection& conn, std::string_view sql, const A&... args) {
  auto n = execute(conn, sql, args...);
  if (!n) return fail(n.error());
  return {};
}

// Runs `body` on the locked connection: a read of one operation.
template <class F>
std::invoke_result_t<F, sqlite::Connection&> with_connection(const Store& store, F body) {
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  return body(lock->conn());
}

// Runs `body` on the locked connection inside one transaction, committed when
// `body` succeeds and rolled back, with everything it wrote, when it fails.
template <class F>
std::invoke_result_t<F, sqlite::Connection&> in_transaction(const Store& store, F body) {
  auto lock = store.lock();
  if (!lock) return fail(lock.error());
  auto tx = Transaction::begin(lock->conn());
  if (!tx) return fail(tx.error());
  auto result = body(lock->conn());
  if (!result) return result;
  if (auto s = tx->commit(); !s) return fail(s.error());
  return result;
}

// The row of a query_first that must exist: its absence is `missing`.
template <class T>
Result<T> require_row(Result<std::optional<T>> found, CoreError missing) {
  if (!found) return fail(found.error());
  if (!*found) return fail(std::move(missing));
  return std::move(**found);
}

// Column readers for query_first and query_all.
inline Result<std::string> text_column(const sqlite::Row& r) { return r.text(0); }
inline Result<std::optional<std::string>> optional_text_column(const sqlite::Row& r) { return r.optional_text(0); }
inline Result<std::int64_t> integer_column(const sqlite::Row& r) { return r.integer(0); }

}  // namespace wenlo
