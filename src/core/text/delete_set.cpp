/*
 * Collects deleted clock ranges cheaply and orders them later. Adding appends, so a client may
 * have several entries and overlapping ranges until `normalize` sorts and joins them. `write`
 * emits the order it finds, and `read` rebuilds a set through `add` in the order of the input.
 */
#include "core/text/delete_set.hpp"

#include <algorithm>

namespace wenlo::text {

void DeleteSet::add(std::uint64_t client, std::uint64_t clock, std::uint64_t length) {
  if (length == 0) return;
  // Runs of one client come together; a client met again gets a second entry
  // that `normalize` joins, so adding never searches.
  if (clients_.empty() || clients_.back().client != client) clients_.push_back({client, {}});
  auto& ranges = clients_.back().ranges;
  // Extends the last range when the new one starts right at its end: clock 5, length 3, then clock
  // 8, length 2, gives clock 5, length 5.
  if (!ranges.empty() && ranges.back().end() == clock) {
    ranges.back().length += length;
  } else {
    ranges.push_back({clock, length});
  }
}

void DeleteSet::add_all(const DeleteSet& other) { clients_.insert(clients_.end(), other.clients_.begin(), other.clients_.end()); }

void DeleteSet::normalize() {
  std::stable_sort(clients_.begin(), clients_.end(), [](const ClientRanges& a, const ClientRanges& b) { return a.client > b.client; });
  std::vector<ClientRanges> joined;
  for (auto& c : clients_) {
    if (!joined.empty() && joined.back().client == c.client) {
      auto& ranges = joined.back().ranges;
      ranges.insert(ranges.end(), c.ranges.begin(), c.ranges.end());
    } else {
      joined.push_back(std::move(c));
    }
  }
  for (auto& c : joined) {
    auto& ranges = c.ranges;
    std::sort(ranges.begin(), ranges.end(), [](const ClockRange& a, const ClockRange& b) { return a.clock < b.clock; });
    std::size_t out = 0;
    for (std::size_t i = 1; i < ranges.size(); ++i) {
      // `out` is the last range kept, compacted in place. Clock 2, length 4 and clock 4, length 5
      // end at 6 and 9, so they join to clock 2, length 7. The larger end counts, as a range may
      // lie inside the one before.
      if (ranges[i].clock <= ranges[out].end()) {
        ranges[out].length = std::max(ranges[out].end(), ranges[i].end()) - ranges[out].clock;
      } else {
        ranges[++out] = ranges[i];
      }
    }
    // For an empty list, `out + 1` would create a range out of nothing.
    if (!ranges.empty()) ranges.resize(out + 1);
  }
  clients_ = std::move(joined);
}

void DeleteSet::write(ByteWriter& out) const {
  out.var_uint(clients_.size());
  for (const auto& c : clients_) {
    out.var_uint(c.client);
    out.var_uint(c.ranges.size());
    for (const auto& r : c.ranges) {
      out.var_uint(r.clock);
      out.var_uint(r.length);
    }
  }
}

DeleteSet DeleteSet::read(ByteReader& in) {
  DeleteSet set;
  for (std::uint64_t clients = in.var_count(); clients > 0 && in.ok(); --clients) {
    const std::uint64_t client = in.var_uint();
    for (std::uint64_t n = in.var_count(); n > 0 && in.ok(); --n) {
      const std::uint64_t clock = in.var_uint();
      const std::uint64_t length = in.var_uint();
      if (clock + length > kMaxSafeInteger) in.fail("clock out of range");
      // Values from a failed read must not enter the set; the failure also ends both loops.
      if (in.ok()) set.add(client, clock, length);
    }
  }
  return set;
}

}  // namespace wenlo::text
