// One statement through the connection's cache, bound and run in one call:
// most reads and writes are exactly that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/base/try.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

template <class F>
using MappedRow = typename std::invoke_result_t<F, const sqlite::Row&>::value_type;

// The cached statement with the arguments bound to ?1, ?2, ...
template <class... A>
Result<sqlite::Statement> prepare_bound(sqlite::Connection& conn, std::string_view sql, const A&... args) {
  auto st = TRY(conn.prepare_cached(sql));
  TRY(st.bind_all(args...));
  return st;
}

// The first row mapped, or nullopt when none matches.
template <class F, class... A>
Result<std::optional<MappedRow<F>>> query_first(sqlite::Connection& conn, std::string_view sql, F map,
                                                const A&... args) {
  auto st = TRY(prepare_bound(conn, sql, args...));
  return st.first(map);
}

// Every row mapped, in the statement's order.
template <class F, class... A>
Result<std::vector<MappedRow<F>>> query_all(sqlite::Connection& conn, std::string_view sql, F map, const A&... args) {
  auto st = TRY(prepare_bound(conn, sql, args...));
  return st.all(map);
}

// Runs a statement that answers no rows; answers how many rows it changed.
template <class... A>
Result<std::int64_t> execute(sqlite::Connection& conn, std::string_view sql, const A&... args) {
  auto st = TRY(prepare_bound(conn, sql, args...));
  TRY(st.run());
  return st.changes();
}

// The same when the count does not matter.
template <class... A>
Status run_sql(sqlite::Connection& conn, std::string_view sql, const A&... args) {
  TRY(execute(conn, sql, args...));
  return {};
}

// The row of a query_first that must exist: its absence is `missing`.
template <class T>
Result<T> require_row(Result<std::optional<T>> found, CoreError missing) {
  auto row = TRY(std::move(found));
  if (!row) return fail(std::move(missing));
  return std::move(*row);
}

// Column readers for query_first and query_all.
inline Result<std::string> text_column(const sqlite::Row& r) { return r.text(0); }
inline Result<std::optional<std::string>> optional_text_column(const sqlite::Row& r) { return r.optional_text(0); }
inline Result<std::int64_t> integer_column(const sqlite::Row& r) { return r.integer(0); }

}  // namespace wenlo
