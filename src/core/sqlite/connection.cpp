#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <list>
#include <thread>
#include <utility>

#include "core/base/try.hpp"
#include "core/sqlite/connection_state.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo::sqlite {

CoreError db_error(int code, std::string message) { return CoreError::db(DbError{code, std::move(message)}); }

CoreError no_rows_error() { return db_error(SQLITE_DONE, "query returned no rows"); }

CoreError row_error(const CoreError& error) {
  return db_error(SQLITE_MISMATCH, "Conversion error from type Text at index: 0, " + error.display());
}

ConnectionState::~ConnectionState() {
  for (auto& [sql, stmt] : cache) sqlite3_finalize(stmt);
  cache.clear();
  if (db) sqlite3_close_v2(db);
}

sqlite3_stmt* ConnectionState::take_cached(std::string_view sql) {
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->first == sql) {
      sqlite3_stmt* stmt = it->second;
      cache.erase(it);
      return stmt;
    }
  }
  return nullptr;
}

void ConnectionState::give_back(std::string sql, sqlite3_stmt* stmt) {
  cache.emplace_front(std::move(sql), stmt);
  while (cache.size() > Connection::kStatementCacheSize) {
    sqlite3_finalize(cache.back().second);
    cache.pop_back();
  }
}

CoreError ConnectionState::error(int rc) const {
  // The connection's own record carries the extended code and the detailed
  // text; it is only about this failure when its primary code matches.
  if (db && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff))
    return db_error(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  return db_error(rc, sqlite3_errstr(rc));
}

Status ConnectionState::execute_batch(std::string_view sql) {
  while (!sql.empty()) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) return fail(error(rc));
    sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
    if (!stmt) continue;  // only white space or a comment was left
    do rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
      CoreError e = error(rc);
      sqlite3_finalize(stmt);
      return fail(std::move(e));
    }
    sqlite3_finalize(stmt);
  }
  return {};
}

bool ConnectionState::in_transaction() const { return sqlite3_get_autocommit(db) == 0; }

Connection::Connection(std::shared_ptr<ConnectionState> state) : state_(std::move(state)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

namespace {

// SQLite makes a new database 0644 less the umask, and its -wal and -shm
// files take the database's mode; a file made first, 0600, keeps them all
// private. URIs and in-memory databases are left to SQLite.
void create_private_file(const std::string& path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

Result<Connection> Connection::open(const std::string& path, OpenOptions options) {
  if (options.create && !options.read_only) create_private_file(path);
  // The Store's mutex is the only guard of a connection, so SQLite's own is off.
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  flags |= options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (options.create && !options.read_only) flags |= SQLITE_OPEN_CREATE;
  auto state = std::make_shared<ConnectionState>();
  int rc = sqlite3_open_v2(path.c_str(), &state->db, flags, nullptr);
  if (rc != SQLITE_OK) {
    if (!state->db) return fail(db_error(rc, sqlite3_errstr(rc)));
    return fail(state->error(rc));
  }
  sqlite3_extended_result_codes(state->db, 1);
  return Connection(std::move(state));
}

sqlite3* Connection::handle() const { return state_->db; }

CoreError Connection::last_error(int rc) const { return state_->error(rc); }

Status Connection::execute_batch(std::string_view sql) { return state_->execute_batch(sql); }

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(state_->db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return fail(state_->error(rc));
  if (!stmt) return fail(db_error(SQLITE_MISUSE, "empty statement"));
  return Statement(stmt, state_, {});
}

Result<Statement> Connection::prepare_cached(std::string_view sql) {
  if (sqlite3_stmt* stmt = state_->take_cached(sql)) return Statement(stmt, state_, std::string(sql));
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(state_->db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              nullptr);
  if (rc != SQLITE_OK) return fail(state_->error(rc));
  if (!stmt) return fail(db_error(SQLITE_MISUSE, "empty statement"));
  return Statement(stmt, state_, std::string(sql));
}

Result<std::int64_t> Connection::query_integer(std::string_view sql) {
  auto st = TRY(prepare(sql));
  auto v = TRY(st.first([](const Row& r) { return r.integer(0); }));
  if (!v) return fail(no_rows_error());
  return *v;
}

namespace {

// SQLite's own timeout sleeps up to 100 ms between tries, so a program
// writing in a quick loop can keep another out past the whole limit: the
// waiter only tries in the gaps it happens to wake in. Trying every few
// milliseconds meets those gaps; the limit stays the same.
int busy_wait(void* state_ptr, int tries) {
  auto& state = *static_cast<ConnectionState*>(state_ptr);
  const auto now = std::chrono::steady_clock::now();
  if (tries == 0) state.busy_since = now;
  if (now - state.busy_since >= state.busy_limit) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(tries < 20 ? 1 : 4));
  return 1;
}

}  // namespace

Status Connection::set_busy_timeout(int milliseconds) {
  state_->busy_limit = std::chrono::milliseconds(milliseconds);
  int rc = milliseconds > 0 ? sqlite3_busy_handler(state_->db, busy_wait, state_.get())
                            : sqlite3_busy_handler(state_->db, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(state_->error(rc));
  return {};
}

int Connection::busy_timeout() const { return static_cast<int>(state_->busy_limit.count()); }

bool Connection::in_transaction() const { return state_->in_transaction(); }

std::size_t Connection::cached_statements() const { return state_->cache.size(); }

void Connection::set_clock(Clock clock) { state_->clock = std::move(clock); }

Timestamp Connection::now() const { return state_->clock ? state_->clock() : current_time(); }

}  // namespace wenlo::sqlite
