// A delete set: per client, the ranges of clocks whose structs are deleted.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/lib0_codec.hpp"

namespace wenlo::text {

struct ClockRange {
  std::uint64_t clock = 0;
  std::uint64_t length = 0;
  std::uint64_t end() const { return clock + length; }
};

struct ClientRanges {
  std::uint64_t client = 0;
  std::vector<ClockRange> ranges;
};

class DeleteSet {
 public:
  void add(std::uint64_t client, std::uint64_t clock, std::uint64_t length);
  void add_all(const DeleteSet& other);
  // One entry per client, from the highest id down, each with its ranges
  // sorted and those that touch or overlap joined. Readers of `clients`
  // normalize first.
  void normalize();
  bool empty() const { return clients_.empty(); }
  void clear() { clients_.clear(); }
  const std::vector<ClientRanges>& clients() const { return clients_; }

  // In the format's order: clients from the highest id down (normalized first).
  void write(ByteWriter& out) const;
  static DeleteSet read(ByteReader& in);

 private:
  std::vector<ClientRanges> clients_;
};

}  // namespace wenlo::text
