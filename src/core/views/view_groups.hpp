// A view's evaluation: filter, sort, then gather the tasks into groups and
// order the groups. Pure: no storage, no state, no failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/messages/results_work.hpp"
#include "core/model/view.hpp"
#include "core/views/view_inputs.hpp"

namespace wenlo {

// Marks the groups of tasks without a value, so that they come last.
inline constexpr std::uint32_t kLastRank = 0xFFFFFFFFu;

// A group while gathering: where it stands in the gathered list, and its rank.
struct GroupEntry {
  std::size_t group;
  std::uint32_t rank;
};

// The inputs are taken over: the answer keeps their tasks where they lie and
// its groups name them.
ViewAnswer evaluate_view(const ViewSpec& spec, ViewInputs inputs);

// The same with each group holding its tasks.
std::vector<ViewGroup> run_view_groups(const ViewSpec& spec, ViewInputs inputs);

// Whether `a` sorts before `b`: by rank, then by the groups' labels byte-wise.
template <class Group>
bool compare_view_groups(const std::vector<Group>& groups, const GroupEntry& a, const GroupEntry& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  return groups[a.group].label < groups[b.group].label;
}

}  // namespace wenlo
