#include "core/store/migrations.hpp"

#include <string>

#include "core/log/log.hpp"
#include "core/store/transaction.hpp"

namespace wenlo {

namespace {

Result<std::int32_t> user_version(sqlite::Connection& conn) {
  auto v = conn.query_integer("PRAGMA user_version");
  if (!v) return fail(v.error());
  return static_cast<std::int32_t>(*v);
}

// One migration in its own write transaction. The version is read again
// under the write lock: another program opening the same file at the same
// moment may have applied it since we looked, and then it is skipped.
Result<std::int32_t> apply(sqlite::Connection& conn, const Migration& m,
                           const std::function<void(const Migration&)>& observer) {
  auto tx = Transaction::begin(conn);
  if (!tx) return fail(tx.error());
  auto current = user_version(conn);
  if (!current) return fail(current.error());
  if (*current >= static_cast<std::int32_t>(m.version)) return *current;
  log::info(log::target::kMigrations, "applying migration", {{"version", m.version}, {"name", m.name}});
  if (observer) observer(m);
  if (auto s = conn.execute_batch(m.sql); !s) return fail(s.error());
  if (auto s = conn.execute_batch("PRAGMA user_version = " + std::to_string(m.version)); !s) return fail(s.error());
  if (auto s = tx->commit(); !s) return fail(s.error());
  return static_cast<std::int32_t>(m.version);
}

}  // namespace

Result<std::int32_t> run_migrations(sqlite::Connection& conn, const std::function<void(const Migration&)>& observer) {
  // The first read takes no write lock, so a file that is up to date (or newer
  // than this program) is opened without waiting on other writers.
  auto version = user_version(conn);
  if (!version) return fail(version.error());
  for (const Migration& m : migrations()) {
    if (static_cast<std::int32_t>(m.version) <= *version) continue;
    auto applied = apply(conn, m, observer);
    if (!applied) return fail(applied.error());
    version = *applied;
  }
  return *version;
}

}  // namespace wenlo
