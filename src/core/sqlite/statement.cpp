/*
 * Reads result columns and runs prepared statements over the SQLite C API, turning result codes
 * into Db errors. A caller binds values, then next() steps the statement and hands out a Row, a
 * view on the same sqlite3_stmt whose values change with the next step. Reads by name resolve to
 * an index first and then take the path of the reads by index, with the names kept in the
 * Statement so that its later rows reuse them. Destruction resets the statement and gives it back
 * to the shared ConnectionState's cache or finalizes it.
 */
#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <utility>

#include "core/base/try.hpp"
#include "core/sqlite/connection_state.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo::sqlite {

namespace {

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "integer";
    case SQLITE_FLOAT: return "real";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "blob";
    default: return "null";
  }
}

std::string column_label(sqlite3_stmt* stmt, int i) {
  const char* name = sqlite3_column_name(stmt, i);
  return std::to_string(i) + " (" + (name ? name : "?") + ")";
}

CoreError range_error(sqlite3_stmt* stmt, int i, std::int64_t v) {
  return db_error(SQLITE_RANGE, "integer " + std::to_string(v) + " in column " + column_label(stmt, i) +
                                    " is out of range");
}

// The upper bound is compared unsigned because the largest uint64 cast to int64 would be -1 and
// refuse each positive value. For int32, 2147483647 passes and 2147483648 is a range error; for
// uint32, -1 fails on the lower bound, which is 0.
template <class T>
Result<T> narrow(sqlite3_stmt* stmt, int i, std::int64_t v) {
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
    return fail(range_error(stmt, i, v));
  return static_cast<T>(v);
}

// Wraps a value that was read in an optional and passes a failure on, so a wrong storage type
// stays an error and does not become nullopt.
template <class T>
Result<std::optional<T>> lift(Result<T> v) {
  if (!v) return fail(v.error());
  return std::optional<T>(std::move(*v));
}

}  // namespace

// ---- Row ----

int Row::column_count() const { return sqlite3_column_count(stmt_); }

// An empty list means the names were not asked for yet; the first lookup fills it for the whole
// statement. With columns id, name, size, reading "id" sets next_ to 1, so "name" matches at once.
// A read out of order scans from 0 and moves next_ past its hit. The comparison is exact, case
// included.
Result<int> Row::index_of(std::string_view name) const {
  std::vector<std::string>& names = *names_;
  if (names.empty()) {
    int n = sqlite3_column_count(stmt_);
    names.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const char* c = sqlite3_column_name(stmt_, i);
      names.emplace_back(c ? c : "");
    }
  }
  const int n = static_cast<int>(names.size());
  // Mappers read columns in the order they are selected: try the next one first.
  if (next_ < n && names[static_cast<std::size_t>(next_)] == name) return next_++;
  for (int i = 0; i < n; ++i) {
    if (names[static_cast<std::size_t>(i)] == name) {
      next_ = i + 1;
      return i;
    }
  }
  return fail(db_error(SQLITE_RANGE, "no column named " + std::string(name)));
}

bool Row::is_null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

// Tells a bad index from a wrong type: readers come here for both, and the index has to be ruled
// out before SQLite is asked for the column's name and type.
CoreError Row::type_error(int i, const char* wanted) const {
  if (i < 0 || i >= sqlite3_column_count(stmt_))
    return db_error(SQLITE_RANGE, "no column at index " + std::to_string(i));
  return db_error(SQLITE_MISMATCH, "column " + column_label(stmt_, i) + " holds " +
                                       type_name(sqlite3_column_type(stmt_, i)) + " where " + wanted +
                                       " is required");
}

CoreError Row::conversion_error(int i, std::string_view message) const {
  return db_error(SQLITE_MISMATCH,
                  "Conversion error from type Text at index: " + std::to_string(i) + ", " + std::string(message));
}

Result<std::string> Row::text(int i) const { return std::string(TRY(text_view(i))); }

Result<std::string_view> Row::text_view(int i) const {
  if (i < 0 || i >= column_count() || sqlite3_column_type(stmt_, i) != SQLITE_TEXT) return fail(type_error(i, "text"));
  // The text is fetched before its byte count, the order SQLite asks for, since fetching may
  // convert the value. The count keeps text with embedded NULs whole.
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
}

Result<std::optional<std::string_view>> Row::optional_text_view(int i) const {
  // The range check keeps a bad index from passing as NULL: it falls through to text_view, which
  // fails with SQLITE_RANGE.
  if (i >= 0 && i < column_count() && is_null(i)) return std::optional<std::string_view>();
  return lift(text_view(i));
}

Result<std::optional<std::string>> Row::optional_text(int i) const {
  if (i >= 0 && i < column_count() && is_null(i)) return std::optional<std::string>();
  return lift(text(i));
}

Result<std::int64_t> Row::integer(int i) const {
  if (i < 0 || i >= column_count() || sqlite3_column_type(stmt_, i) != SQLITE_INTEGER)
    return fail(type_error(i, "an integer"));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
}

Result<std::optional<std::int64_t>> Row::optional_integer(int i) const {
  if (i >= 0 && i < column_count() && is_null(i)) return std::optional<std::int64_t>();
  return lift(integer(i));
}

Result<std::int32_t> Row::int32(int i) const {
  auto v = TRY(integer(i));
  return narrow<std::int32_t>(stmt_, i, v);
}

Result<std::uint32_t> Row::uint32(int i) const {
  auto v = TRY(integer(i));
  return narrow<std::uint32_t>(stmt_, i, v);
}

Result<std::uint64_t> Row::uint64(int i) const {
  auto v = TRY(integer(i));
  return narrow<std::uint64_t>(stmt_, i, v);
}

Result<std::optional<std::int32_t>> Row::optional_int32(int i) const {
  if (i >= 0 && i < column_count() && is_null(i)) return std::optional<std::int32_t>();
  return lift(int32(i));
}

Result<std::optional<std::uint32_t>> Row::optional_uint32(int i) const {
  if (i >= 0 && i < column_count() && is_null(i)) return std::optional<std::uint32_t>();
  return lift(uint32(i));
}

// NULL is a failure here, not false, because integer() accepts no other storage type.
Result<bool> Row::flag(int i) const {
  auto v = TRY(integer(i));
  return v != 0;
}

Result<Bytes> Row::blob(int i) const {
  if (i < 0 || i >= column_count() || sqlite3_column_type(stmt_, i) != SQLITE_BLOB) return fail(type_error(i, "a blob"));
  auto p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, i));
  // A zero-length blob comes back from SQLite as a null pointer with count 0, which makes an empty
  // vector.
  return Bytes(p, p + sqlite3_column_bytes(stmt_, i));
}

// Defines the overloads by name through by_name; the lambda's int argument selects the overload by
// index, so both forms share the same checks.
#define WENLO_BY_NAME(T, read) \
  Result<T> Row::read(std::string_view name) const { \
    return by_name(name, [this](int i) { return read(i); }); \
  }
WENLO_BY_NAME(std::string, text)
WENLO_BY_NAME(std::optional<std::string>, optional_text)
WENLO_BY_NAME(std::int64_t, integer)
WENLO_BY_NAME(std::optional<std::int64_t>, optional_integer)
WENLO_BY_NAME(bool, flag)
WENLO_BY_NAME(Bytes, blob)
WENLO_BY_NAME(std::optional<std::int32_t>, optional_int32)
WENLO_BY_NAME(std::optional<std::uint32_t>, optional_uint32)
#undef WENLO_BY_NAME

// ---- Statement ----

Statement::Statement(sqlite3_stmt* stmt, std::shared_ptr<ConnectionState> owner, std::string cache_key)
    : stmt_(stmt), owner_(std::move(owner)), cache_key_(std::move(cache_key)) {}

// The null left in the source keeps its destructor from resetting or returning the statement a
// second time. Rows already handed out point at the source's column_names_, so finish with them
// before moving.
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      owner_(std::move(other.owner_)),
      cache_key_(std::move(other.cache_key_)),
      column_names_(std::move(other.column_names_)) {}

// The reset comes first: it ends the run and its locks, and its result is ignored because it
// repeats a step failure next() already reported. Clearing the bindings keeps old values from
// reaching the next user of a cached statement. owner_ is released after this body, so the
// database is still open here.
Statement::~Statement() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (cache_key_.empty()) {
    sqlite3_finalize(stmt_);
  } else {
    owner_->give_back(std::move(cache_key_), stmt_);
  }
}

Status Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) return fail(owner_->error(rc));
  return {};
}

Status Statement::bind(int i, std::int64_t v) { return check_bind(sqlite3_bind_int64(stmt_, i, v)); }

Status Statement::bind(int i, double v) { return check_bind(sqlite3_bind_double(stmt_, i, v)); }

// SQLITE_TRANSIENT has SQLite copy the bytes during the call, so the caller's text may go before
// the statement is stepped.
Status Statement::bind(int i, std::string_view v) {
  // A non-null pointer keeps the empty text a text and not NULL.
  return check_bind(sqlite3_bind_text64(stmt_, i, v.empty() ? "" : v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int i, std::nullptr_t) { return check_bind(sqlite3_bind_null(stmt_, i)); }

Status Statement::bind(int i, std::span<const std::uint8_t> v) {
  // An empty span may hold a null pointer, which sqlite3_bind_blob64 would store as NULL; a
  // zeroblob of length 0 stays a blob.
  if (v.empty()) return check_bind(sqlite3_bind_zeroblob(stmt_, i, 0));
  return check_bind(sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT));
}

Result<std::optional<Row>> Statement::next() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return std::optional<Row>(Row(stmt_, column_names_));
  if (rc == SQLITE_DONE) return std::optional<Row>();
  // Built before the reset, while the connection's last failure is still that of this step.
  CoreError e = owner_->error(rc);
  // A failed step leaves the statement needing a reset before its next use.
  sqlite3_reset(stmt_);
  return fail(std::move(e));
}

Status Statement::run() {
  for (;;) {
    auto row = TRY(next());
    if (!row) return {};
  }
}

// SQLite keeps this count per connection, for its latest completed INSERT, UPDATE or DELETE. Read
// it right after run(), before another statement changes it.
std::int64_t Statement::changes() const { return sqlite3_changes64(sqlite3_db_handle(stmt_)); }

}  // namespace wenlo::sqlite
