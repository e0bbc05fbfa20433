/*
 * Draws the clocks of new journal entries so that they follow both this device's last entry and
 * the remote clocks taken in. next_hlc takes the greater of the two and advance_hlc steps past it.
 * fold_remote_clock keeps the remote one in a single row that only moves forward.
 */
#include "core/replica/hlc.hpp"

#include <limits>

#include "core/base/try.hpp"
#include "core/sqlite/query.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

// Only the wall and counter: the device is this replica's own.
Result<Hlc> row_to_local_clock(const sqlite::Row& r) {
  auto wall = TRY(r.integer(0));
  auto counter = TRY(r.uint32(1));
  return Hlc{wall, counter, {}};
}

}  // namespace

Hlc make_hlc(std::int64_t wall, std::uint32_t counter, std::string_view device) {
  return Hlc{wall, counter, std::string(device)};
}

Hlc advance_hlc(const std::optional<Hlc>& previous, std::int64_t now_ms, std::string_view device) {
  // With 100/3 (wall/counter) before, a time of 105 gives 105/0, while a time of 100 or 90 gives
  // 100/4.
  if (!previous || previous->wall < now_ms) return make_hlc(now_ms, 0, device);
  if (previous->counter == std::numeric_limits<std::uint32_t>::max()) return make_hlc(previous->wall + 1, 0, device);
  return make_hlc(previous->wall, previous->counter + 1, device);
}

Result<Hlc> next_hlc(sqlite::Connection& conn) { return next_hlc(conn, conn.now().unix_millis()); }

Result<Hlc> next_hlc(sqlite::Connection& conn, std::int64_t now_ms) {
  auto device = TRY(ensure_device_id(conn));
  // Served by the index on (device_id, hlc_wall, hlc_counter).
  auto previous = TRY(query_first(conn,
                                  "SELECT hlc_wall, hlc_counter FROM sync_ops WHERE device_id = ?1 "
                                  "ORDER BY hlc_wall DESC, hlc_counter DESC LIMIT 1",
                                  row_to_local_clock, device));
  // A device whose clock lags must still stamp its edits after what it has
  // seen from elsewhere, or every one of them would lose to older changes.
  auto remote = TRY(query_first(conn, "SELECT hlc_wall, hlc_counter FROM sync_remote_clock WHERE id = 1",
                                row_to_local_clock));
  // Both clocks were read with an empty device, so only wall and counter decide. With neither
  // present, the new clock starts at the current time with counter 0.
  if (remote && (!previous || *previous < *remote)) previous = remote;
  return advance_hlc(previous, now_ms, device);
}

Status fold_remote_clock(sqlite::Connection& conn, const Hlc& seen, std::int64_t now_ms) {
  // The lead is one day, and a clock exactly that far ahead is still taken. One beyond it is
  // skipped with success, so the caller carries on.
  if (seen.wall > now_ms + kRemoteClockLeadMs) return {};
  return run_sql(conn,
                 "INSERT INTO sync_remote_clock (id, hlc_wall, hlc_counter) VALUES (1, ?1, ?2) "
                 "ON CONFLICT (id) DO UPDATE SET hlc_wall = excluded.hlc_wall, hlc_counter = excluded.hlc_counter "
                 "WHERE excluded.hlc_wall > hlc_wall OR (excluded.hlc_wall = hlc_wall AND excluded.hlc_counter > hlc_counter)",
                 seen.wall, seen.counter);
}

std::strong_ordering compare_hlc(const Hlc& a, const Hlc& b) { return a <=> b; }

Result<std::string> ensure_device_id(sqlite::Connection& conn) {
  auto found = TRY(query_first(conn, "SELECT value FROM settings WHERE key = 'device_id'", text_column));
  if (found) return std::move(*found);
  // If the caller's transaction rolls back, the id goes with it and the next call makes another.
  std::string id = new_uuid_v4();
  TRY(run_sql(conn, "INSERT INTO settings (key, value) VALUES ('device_id', ?1)", id));
  return id;
}

}  // namespace wenlo
