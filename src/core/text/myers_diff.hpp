// A shortest edit script between two sequences, by Myers' O(ND) algorithm in
// its linear-space form (divide and conquer on the middle snake), so that a
// pathological rewrite costs time but never more than linear memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace wenlo::text {

struct EditMarks {
  std::vector<std::uint8_t> removed;  // per element of `a`: 1 when the script deletes it
  std::vector<std::uint8_t> added;    // per element of `b`: 1 when the script inserts it
};

// Elements are compared by value; the unmarked elements of `a` and `b` are
// equal pairwise in order.
EditMarks shortest_edit(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);

}  // namespace wenlo::text
