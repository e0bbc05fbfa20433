// A thin RAII layer over the SQLite C API: a connection with a small cache of
// prepared statements, statements that reset themselves when their scope ends,
// and strict typed reads of result columns. Every failure is a CoreError of the
// Db kind carrying SQLite's extended result code and its text.
//
// Lifetimes: a Connection is a handle to its database's state, which lives on
// the heap. Every Statement (and Transaction, Savepoint) it made shares that
// state, so the database closes only when the Connection and all of them are
// gone: a statement may outlive its Connection, and moving the Connection
// moves only the handle. Using them is still the business of the one thread
// that holds the connection (the store's lock).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/core_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace wenlo {
class Transaction;
class Savepoint;
}  // namespace wenlo

namespace wenlo::sqlite {

using Bytes = std::vector<std::uint8_t>;

// A Db error with the given extended code and text.
CoreError db_error(int code, std::string message);
// The failure of a read that needed a row and found none.
CoreError no_rows_error();
// A row-read failure (the Db kind) carrying the error's display text, as a
// conversion failure of a text value at column 0.
CoreError row_error(const CoreError& error);

class Connection;
class Statement;
struct ConnectionState;

// How a value type of the caller's binds (a timestamp in the store's text
// form, say): its owner specialises Binding with
//   static Status bind(Statement& st, int i, const T& v);
// which binds one of the types Statement::bind takes.
template <class T>
struct Binding;
template <class T>
concept Bindable = requires(Statement& st, const T& v) { Binding<T>::bind(st, 1, v); };

// One row of a result, valid until its statement steps again. Reads are strict:
// a value of another storage type than asked for fails instead of converting.
class Row {
 public:
  // `names` is where the statement keeps its column names once a read by name needs them.
  Row(sqlite3_stmt* stmt, std::vector<std::string>& names) : stmt_(stmt), names_(&names) {}

  int column_count() const;
  Result<int> index_of(std::string_view name) const;

  Result<std::string> text(int i) const;
  Result<std::optional<std::string>> optional_text(int i) const;
  // The text without a copy: valid until the statement steps again or ends.
  Result<std::string_view> text_view(int i) const;
  Result<std::optional<std::string_view>> optional_text_view(int i) const;
  Result<std::int64_t> integer(int i) const;
  Result<std::optional<std::int64_t>> optional_integer(int i) const;
  // Signed and unsigned 32-bit reads fail when the stored integer does not fit.
  Result<std::int32_t> int32(int i) const;
  Result<std::uint32_t> uint32(int i) const;
  // A count or a size: a negative integer fails.
  Result<std::uint64_t> uint64(int i) const;
  Result<std::optional<std::int32_t>> optional_int32(int i) const;
  Result<std::optional<std::uint32_t>> optional_uint32(int i) const;
  // An INTEGER; any non-zero value is true.
  Result<bool> flag(int i) const;
  Result<Bytes> blob(int i) const;

  // The same reads by column name.
  template <class F>
  auto by_name(std::string_view name, F read) const -> decltype(read(0)) {
    auto i = index_of(name);
    if (!i) return fail(i.error());
    return read(*i);
  }
  Result<std::string> text(std::string_view name) const;
  Result<std::optional<std::string>> optional_text(std::string_view name) const;
  Result<std::int64_t> integer(std::string_view name) const;
  Result<std::optional<std::int64_t>> optional_integer(std::string_view name) const;
  Result<bool> flag(std::string_view name) const;
  Result<Bytes> blob(std::string_view name) const;
  Result<std::optional<std::int32_t>> optional_int32(std::string_view name) const;
  Result<std::optional<std::uint32_t>> optional_uint32(std::string_view name) const;

  // The failure of a value that is present but cannot be converted.
  CoreError conversion_error(int i, std::string_view message) const;

 private:
  CoreError type_error(int i, const char* wanted) const;
  bool is_null(int i) const;
  sqlite3_stmt* stmt_;
  std::vector<std::string>* names_;
  mutable int next_ = 0;  // where the next read by name is looked for first
};

// A prepared statement. When it goes out of scope it is reset and its
// bindings cleared, so no read transaction stays open by accident; a cached
// statement then goes back to its connection's cache.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in SQL ("?1").
  Status bind(int i, std::int64_t v);
  Status bind(int i, int v) { return bind(i, static_cast<std::int64_t>(v)); }
  Status bind(int i, std::uint32_t v) { return bind(i, static_cast<std::int64_t>(v)); }
  Status bind(int i, bool v) { return bind(i, static_cast<std::int64_t>(v ? 1 : 0)); }
  Status bind(int i, double v);
  Status bind(int i, std::string_view v);
  Status bind(int i, const char* v) { return bind(i, std::string_view(v)); }
  Status bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
  Status bind(int i, std::nullptr_t);
  Status bind(int i, std::span<const std::uint8_t> v);
  Status bind(int i, const Bytes& v) { return bind(i, std::span<const std::uint8_t>(v)); }
  // A value type this layer does not know, through its Binding.
  template <Bindable T>
  Status bind(int i, const T& v) {
    return Binding<T>::bind(*this, i, v);
  }
  template <class T>
  Status bind(int i, const std::optional<T>& v) {
    if (!v) return bind(i, nullptr);
    return bind(i, *v);
  }
  // Binds the arguments to ?1, ?2, ... in order.
  template <class... A>
  Status bind_all(const A&... args) {
    int i = 0;
    Status s;
    ((s = s ? bind(++i, args) : s), ...);
    return s;
  }

  // Steps once: a row, or nullopt when the statement is done.
  Result<std::optional<Row>> next();
  // Steps to the end, for statements that answer no rows.
  Status run();
  // Rows changed by the last run.
  std::int64_t changes() const;

  // Maps every row; the first failure ends the read with nothing answered.
  template <class F>
  auto all(F map) -> Result<std::vector<typename std::invoke_result_t<F, const Row&>::value_type>> {
    using T = typename std::invoke_result_t<F, const Row&>::value_type;
    std::vector<T> out;
    for (;;) {
      auto row = next();
      if (!row) return fail(row.error());
      if (!*row) return out;
      auto v = map(**row);
      if (!v) return fail(v.error());
      out.push_back(std::move(*v));
    }
  }
  // The first row mapped, or nullopt when there is none.
  template <class F>
  auto first(F map) -> Result<std::optional<typename std::invoke_result_t<F, const Row&>::value_type>> {
    using T = typename std::invoke_result_t<F, const Row&>::value_type;
    auto row = next();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<T>();
    auto v = map(**row);
    if (!v) return fail(v.error());
    return std::optional<T>(std::move(*v));
  }

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, std::shared_ptr<ConnectionState> owner, std::string cache_key);
  Status check_bind(int rc);

  sqlite3_stmt* stmt_;
  std::shared_ptr<ConnectionState> owner_;  // keeps the database open while the statement lives
  std::string cache_key_;  // empty for an uncached statement
  // Filled by the first read by name of a run: a row of many columns read by
  // name would otherwise ask SQLite for every name on every row.
  std::vector<std::string> column_names_;
};

// Flags of Connection::open.
struct OpenOptions {
  bool create = true;
  bool read_only = false;
};

class Connection {
 public:
  // Enough for every statement of one task's filing, so a run of them is
  // never prepared again.
  static constexpr std::size_t kStatementCacheSize = 64;

  static Result<Connection> open(const std::string& path, OpenOptions options = {});
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();

  // Runs statements one after another; rows they answer are dropped.
  Status execute_batch(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  // Prepared through the cache of the most recently used statements.
  Result<Statement> prepare_cached(std::string_view sql);

  // The single integer a query such as "PRAGMA user_version" answers.
  Result<std::int64_t> query_integer(std::string_view sql);

  // How long a statement waits for another connection's lock before it
  // fails as busy; tried every few milliseconds meanwhile.
  Status set_busy_timeout(int milliseconds);
  int busy_timeout() const;
  // True while a transaction is open on this connection.
  bool in_transaction() const;
  std::size_t cached_statements() const;

  // The time stamps drawn on this connection take (the replica's clocks): the
  // system's unless a clock was given, as a test gives one to replay a run.
  void set_clock(Clock clock);
  Timestamp now() const;

  // The Db error of the connection's last failure, with the given result code.
  CoreError last_error(int rc) const;
  sqlite3* handle() const;

 private:
  friend class ::wenlo::Transaction;
  friend class ::wenlo::Savepoint;
  explicit Connection(std::shared_ptr<ConnectionState> state);
  std::shared_ptr<ConnectionState> state_;
};

}  // namespace wenlo::sqlite
