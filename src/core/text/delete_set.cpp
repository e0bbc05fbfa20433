#include "core/text/delete_set.hpp"

#include <algorithm>

namespace wenlo::text {

void DeleteSet::add(std::uint64_t client, std::uint64_t clock, std::uint64_t length) {
  if (length == 0) return;
  auto it = std::find_if(clients_.begin(), clients_.end(), [&](const ClientRanges& c) { return c.client == client; });
  if (it == clients_.end()) {
    clients_.push_back({client, {}});
    it = std::prev(clients_.end());
  }
  auto& ranges = it->ranges;
  // Consecutive deletions of one run are the common case: extend in place.
  if (!ranges.empty() && ranges.back().end() == clock) {
    ranges.back().length += length;
  } else {
    ranges.push_back({clock, length});
  }
}

void DeleteSet::add_all(const DeleteSet& other) {
  for (const auto& c : other.clients_) {
    for (const auto& r : c.ranges) add(c.client, r.clock, r.length);
  }
}

void DeleteSet::normalize() {
  for (auto& c : clients_) {
    auto& ranges = c.ranges;
    std::sort(ranges.begin(), ranges.end(), [](const ClockRange& a, const ClockRange& b) { return a.clock < b.clock; });
    std::size_t out = 0;
    for (std::size_t i = 1; i < ranges.size(); ++i) {
      if (ranges[i].clock <= ranges[out].end()) {
        ranges[out].length = std::max(ranges[out].end(), ranges[i].end()) - ranges[out].clock;
      } else {
        ranges[++out] = ranges[i];
      }
    }
    if (!ranges.empty()) ranges.resize(out + 1);
  }
  std::sort(clients_.begin(), clients_.end(), [](const ClientRanges& a, const ClientRanges& b) { return a.client > b.client; });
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
      if (in.ok()) set.add(client, clock, length);
    }
  }
  return set;
}

}  // namespace wenlo::text
