#include "core/schema/migrations.hpp"

#include <optional>
#include <string>
#include <utility>

#include "core/base/try.hpp"
#include "core/log/log.hpp"
#include "core/sqlite/transaction.hpp"

namespace wenlo {

namespace {

Result<std::int32_t> user_version(sqlite::Connection& conn) {
  auto v = TRY(conn.query_integer("PRAGMA user_version"));
  return static_cast<std::int32_t>(v);
}

// One migration in its own write transaction. The version is read again
// under the write lock: another program opening the same file at the same
// moment may have applied it since we looked, and then it is skipped.
// Turns reference checks off for a migration that makes a table again (the
// switch is refused inside a transaction), and back on as they were.
class ReferencesUnchecked {
 public:
  static Result<ReferencesUnchecked> begin(sqlite::Connection& conn) {
    const bool on = TRY(conn.query_integer("PRAGMA foreign_keys")) != 0;
    if (on) TRY(conn.execute_batch("PRAGMA foreign_keys = OFF"));
    return ReferencesUnchecked(conn, on);
  }
  ReferencesUnchecked(ReferencesUnchecked&& other) noexcept : conn_(other.conn_), on_(std::exchange(other.on_, false)) {}
  ReferencesUnchecked& operator=(ReferencesUnchecked&&) = delete;
  ~ReferencesUnchecked() {
    if (on_) (void)conn_->execute_batch("PRAGMA foreign_keys = ON");
  }

 private:
  ReferencesUnchecked(sqlite::Connection& conn, bool on) : conn_(&conn), on_(on) {}
  sqlite::Connection* conn_;
  bool on_;
};

Status check_references(sqlite::Connection& conn) {
  auto broken = TRY(conn.query_integer("SELECT COUNT(*) FROM pragma_foreign_key_check"));
  if (broken > 0) return fail(conflict_error("A migration left references to rows that are not there."));
  return {};
}

Result<std::int32_t> apply(sqlite::Connection& conn, const Migration& m,
                           const std::function<void(const Migration&)>& observer) {
  std::optional<ReferencesUnchecked> unchecked;
  if (m.remakes_table) unchecked.emplace(TRY(ReferencesUnchecked::begin(conn)));
  auto tx = TRY(Transaction::begin(conn));
  auto current = TRY(user_version(conn));
  if (current >= static_cast<std::int32_t>(m.version)) return current;
  log::info(log::target::kMigrations, "applying migration", {{"version", m.version}, {"name", m.name}});
  if (observer) observer(m);
  TRY(conn.execute_batch(m.sql));
  if (m.remakes_table) TRY(check_references(conn));
  TRY(conn.execute_batch("PRAGMA user_version = " + std::to_string(m.version)));
  TRY(tx.commit());
  return static_cast<std::int32_t>(m.version);
}

}  // namespace

Result<std::int32_t> run_migrations(sqlite::Connection& conn, const std::function<void(const Migration&)>& observer) {
  // The first read takes no write lock, so a file that is up to date (or newer
  // than this program) is opened without waiting on other writers.
  auto version = TRY(user_version(conn));
  for (const Migration& m : migrations()) {
    if (static_cast<std::int32_t>(m.version) <= version) continue;
    auto applied = TRY(apply(conn, m, observer));
    version = applied;
  }
  return version;
}

}  // namespace wenlo
