/*
 * Issues the clocks for local journal entries: next_hlc finds this device's id, reads its highest
 * clock from sync_ops and hands both to advance_hlc, which works from its arguments alone. The
 * read reserves nothing, so an entry has to be inserted before the next clock is asked for, or
 * both get the same one.
 */
#include "core/store/hlc.hpp"

#include <chrono>
#include <limits>

#include "core/store/settings.hpp"

namespace wenlo {

Hlc make_hlc(std::int64_t wall, std::uint32_t counter, std::string_view device) {
  return Hlc{wall, counter, std::string(device)};
}

Hlc advance_hlc(const std::optional<Hlc>& previous, std::int64_t now_ms, std::string_view device) {
  // From wall 1000 and counter 4, a now_ms of 1001 gives (1001, 0), while 1000 or 900 gives (1000,
  // 5).
  if (!previous || previous->wall < now_ms) return make_hlc(now_ms, 0, device);
  if (previous->counter == std::numeric_limits<std::uint32_t>::max()) return make_hlc(previous->wall + 1, 0, device);
  return make_hlc(previous->wall, previous->counter + 1, device);
}

Result<Hlc> next_hlc(sqlite::Connection& conn) { return next_hlc(conn, system_now_ms()); }

Result<Hlc> next_hlc(sqlite::Connection& conn, std::int64_t now_ms) {
  auto device = ensure_device_id(conn);
  if (!device) return fail(device.error());
  // Served by the index on (device_id, hlc_wall, hlc_counter).
  auto st = conn.prepare_cached(
      "SELECT hlc_wall, hlc_counter, device_id FROM sync_ops WHERE device_id = ?1 "
      "ORDER BY hlc_wall DESC, hlc_counter DESC LIMIT 1");
  if (!st) return fail(st.error());
  if (auto s = st->bind(1, *device); !s) return fail(s.error());
  auto previous = st->first([](const sqlite::Row& r) -> Result<Hlc> {
    auto wall = r.integer(0);
    if (!wall) return fail(wall.error());
    auto counter = r.uint32(1);
    if (!counter) return fail(counter.error());
    // The device stays empty because advance_hlc takes only wall and counter from the previous
    // clock.
    return Hlc{*wall, *counter, {}};
  });
  if (!previous) return fail(previous.error());
  return advance_hlc(*previous, now_ms, *device);
}

std::strong_ordering compare_hlc(const Hlc& a, const Hlc& b) { return a <=> b; }

std::int64_t system_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace wenlo
