/*
 * Evaluates a view from its loaded inputs to ordered groups. Tasks that pass the filters become
 * sort keys, the keys are sorted, and Grouper gives each task a Placement and finds or makes the
 * group for it. Tasks are not moved one by one: a group holds indexes into the task vector, which
 * goes into the answer whole. Groups are numbered in the order they are made, and those numbers
 * hold until ordered() sorts the groups and empties the Grouper.
 */
#include "core/views/view_groups.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "core/json/traits.hpp"
#include "core/views/view_filters.hpp"
#include "core/views/view_lookup.hpp"
#include "core/views/view_order.hpp"

namespace wenlo {
namespace {

// Where one task goes: the views point into the task or the inputs and are
// copied when the group is made.
struct Placement {
  // Without a key the task goes to the one null group, whatever its label.
  std::optional<std::string_view> key;
  std::string_view label;
  std::optional<std::string_view> color;
  std::optional<StateKind> state_kind;
  std::uint32_t rank = 0;
};

// Two wordings of one priority; the inputs' standard_wording flag picks between them.
struct PriorityLabels {
  std::string_view plain;
  std::string_view standard;
};
// By Priority, none to urgent.
constexpr std::array<PriorityLabels, 5> kPriorityLabels{{
    {"Not set", "No priority"},
    {"Whenever", "Low"},
    {"Normal", "Medium"},
    {"Important", "High"},
    {"Urgent", "Urgent"},
}};

struct DueBucket {
  std::int64_t up_to_days;  // the bucket holds d up to this many days
  std::string_view label;
};
// The bounds must ascend, because the search stops at the first bucket that fits, and the final
// INT64_MAX guarantees that it stops.
constexpr std::array<DueBucket, 5> kDueBuckets{{
    {-1, "Overdue"},
    {0, "Today"},
    {1, "Tomorrow"},
    {7, "This week"},
    {INT64_MAX, "Later"},
}};
constexpr std::string_view kNoDate = "No date";

// Counts whole dates and ignores the time of day, so 23:00 and 01:00 on the next date are one day
// apart.
std::int64_t utc_day(Timestamp instant) {
  const auto date = instant.date();
  return days_from_civil(date.year, date.month, date.day);
}

// With an id, key and label are both that id, so groups of equal rank follow their ids byte-wise.
// Without one the placement has no key and lands in the null group.
Placement by_id(const std::optional<std::string>& id, std::string_view none_label, std::uint32_t none_rank,
                std::uint32_t rank) {
  if (!id) return {.label = none_label, .rank = none_rank};
  return {.key = *id, .label = *id, .rank = rank};
}

class Grouper {
 public:
  Grouper(const ViewSpec& spec, const ViewInputs& inputs, const ViewLookup& lookup)
      : spec_(spec), inputs_(inputs), lookup_(lookup), today_(utc_day(inputs.now)) {}

  Placement place(const Issue& task) const {
    switch (spec_.group_by) {
      case GroupBy::None:
        return {};
      case GroupBy::State:
        return by_state(task);
      case GroupBy::Assignee:
        return by_id(task.assignee_id, "Nobody", 0, 0);
      case GroupBy::Priority:
        return by_priority(task);
      case GroupBy::Label:
        return by_label(task);
      case GroupBy::Project:
        return by_id(task.project_id, "No project", kLastRank, 0);
      case GroupBy::Cycle:
        return by_id(task.cycle_id, "Not scheduled", kLastRank, 0);
      case GroupBy::Milestone:
        return by_id(task.milestone_id, "No milestone", kLastRank, 0);
      case GroupBy::DueDate:
        return by_due_date(task);
    }
    return {};
  }

  // The reference points into a vector, so making another group may invalidate it.
  ViewAnswer::Group& group_for(const Placement& placement) { return groups_[group_index(placement)]; }
  ViewAnswer::Group& group_at(std::size_t index) { return groups_[index]; }

  // Where the group for `placement` stands, made on first use.
  std::size_t group_index(const Placement& placement) {
    // The null group has a slot of its own, so no real key, not even an empty one, can collide
    // with it.
    std::optional<std::size_t>* slot = &null_group_;
    if (placement.key) {
      auto found = keyed_.find(*placement.key);
      // The search uses the view itself; a string is allocated only for a key not seen before. The
      // new slot stays empty until the group is made below.
      if (found == keyed_.end()) found = keyed_.emplace(std::string(*placement.key), std::nullopt).first;
      slot = &found->second;
    }
    // Tests whether the slot is filled, not its value, since 0 is a valid position.
    if (!*slot) {
      *slot = groups_.size();
      // The rank comes from the placement that makes the group; later placements with the same key
      // do not change it.
      entries_.push_back({groups_.size(), placement.rank});
      groups_.push_back(make_group(placement));
    }
    return **slot;
  }

  bool has_key(std::string_view key) const { return keyed_.contains(key); }

  std::vector<ViewAnswer::Group> ordered() && {
    // Sorts the small entries rather than the groups. The comparison reads labels from groups_, so
    // the groups may be moved out only afterwards. Groups equal in rank and label keep the order
    // in which they were made.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [&](const GroupEntry& a, const GroupEntry& b) { return compare_view_groups(groups_, a, b); });
    std::vector<ViewAnswer::Group> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_) out.push_back(std::move(groups_[entry.group]));
    return out;
  }

 private:
  static ViewAnswer::Group make_group(const Placement& placement) {
    ViewAnswer::Group group;
    if (placement.key) group.key.emplace(*placement.key);
    group.label = placement.label;
    if (placement.color) group.color.emplace(*placement.color);
    group.state_kind = placement.state_kind;
    return group;
  }

  Placement by_state(const Issue& task) const {
    const auto* column = lookup_.column(task.state_id);
    if (!column) return {.label = "Unknown status", .rank = kLastRank};
    return {.key = column->id,
            .label = column->name,
            .color = column->color,
            .state_kind = column->kind,
            .rank = lookup_.column_rank(*column)};
  }

  Placement by_priority(const Issue& task) const {
    // The enum value indexes both the labels and the JSON words, so all three must keep the same
    // order. The rank runs the other way: index 4 (urgent) gets 0 and index 0 gets 4, which puts
    // urgent first.
    const auto index = static_cast<std::size_t>(task.priority);
    const auto& labels = kPriorityLabels[index];
    return {.key = json::Traits<Priority>::words[index],
            .label = inputs_.standard_wording ? labels.standard : labels.plain,
            .rank = static_cast<std::uint32_t>(kPriorityLabels.size() - 1 - index)};
  }

  Placement by_label(const Issue& task) const {
    // A task with several tags is placed once, under its smallest tag id: tags "t2" and "t1" put
    // it under "t1".
    const auto* tag_id = lookup_.first_tag(task);
    const auto* tag = tag_id ? lookup_.label(*tag_id) : nullptr;
    if (!tag) return {.label = "No tags", .rank = kLastRank};
    return {.key = tag->id, .label = tag->name, .color = tag->color};
  }

  Placement by_due_date(const Issue& task) const {
    // Unlike the other groupings, a missing date has a key of its own; its rank, 5, follows the
    // buckets' 0 to 4.
    if (!task.due_date) return {.key = kNoDate, .label = kNoDate, .rank = static_cast<std::uint32_t>(kDueBuckets.size())};
    // Negative for a past date. Due in 3 days exceeds the bounds -1, 0 and 1 and stops at 7,
    // giving rank 3, "This week"; due yesterday stops at once with rank 0.
    const auto days = utc_day(*task.due_date) - today_;
    std::uint32_t rank = 0;
    while (days > kDueBuckets[rank].up_to_days) ++rank;
    return {.key = kDueBuckets[rank].label, .label = kDueBuckets[rank].label, .rank = rank};
  }

  const ViewSpec& spec_;
  const ViewInputs& inputs_;
  const ViewLookup& lookup_;
  // Taken once at construction, so all tasks are measured against the same day.
  std::int64_t today_;
  StringMap<std::optional<std::size_t>> keyed_;
  std::optional<std::size_t> null_group_;
  std::vector<ViewAnswer::Group> groups_;
  std::vector<GroupEntry> entries_;
};

}  // namespace

ViewAnswer evaluate_view(const ViewSpec& spec, ViewInputs inputs) {
  // Lookup, filters, keys and grouper all refer to `inputs`, so its contents must stay in place
  // until the return.
  const ViewLookup lookup(inputs);
  const ViewFilters filters(spec.filters, lookup);

  std::vector<TaskKey> keys;
  keys.reserve(inputs.tasks.size());
  std::vector<std::string> lowered;
  lowered.reserve(inputs.tasks.size());
  for (const auto& task : inputs.tasks)
    if (filters.matches(task)) keys.push_back(make_task_key(spec.sort_by, task, lowered));
  if (keys.size() > 1) sort_task_keys(spec, keys);

  Grouper grouper(spec, inputs, lookup);
  // An ungrouped view answers with one group even when no task passes. It has no key, like the
  // placements that follow, so the tasks join it.
  if (spec.group_by == GroupBy::None) grouper.group_for({});
  // The tasks stay where they were loaded; each group lists the places of its own.
  std::vector<std::size_t> group_of;
  // Remembering each key's group lets the counts be known before any list is filled, so each list
  // is reserved at its exact size without placing tasks twice.
  group_of.reserve(keys.size());
  std::vector<std::size_t> sizes;
  for (const auto& key : keys) {
    const std::size_t group = grouper.group_index(grouper.place(*key.task));
    if (group >= sizes.size()) sizes.resize(group + 1);
    ++sizes[group];
    group_of.push_back(group);
  }
  for (std::size_t g = 0; g < sizes.size(); ++g) grouper.group_at(g).tasks.reserve(sizes[g]);
  // Walking the sorted keys gives every group the view's order: keys for tasks 2 and 0 in one
  // group list {2, 0}. The subtraction needs key.task to point into inputs.tasks itself, not at a
  // copy.
  for (std::size_t i = 0; i < keys.size(); ++i)
    grouper.group_at(group_of[i]).tasks.push_back(static_cast<std::uint32_t>(keys[i].task - inputs.tasks.data()));
  // Adds the columns in which no task passed the filters. Their column rank sorts them in among
  // the filled ones, so this must happen before ordered().
  if (spec.group_by == GroupBy::State && spec.show_empty_groups)
    for (const auto& column : inputs.columns)
      if (!grouper.has_key(column.id))
        grouper.group_for({.key = column.id,
                           .label = column.name,
                           .color = column.color,
                           .state_kind = column.kind,
                           .rank = lookup.column_rank(column)});
  auto groups = std::move(grouper).ordered();
  // Moving the vector keeps its elements in order, so the indexes in the groups stay true.
  return ViewAnswer{std::move(inputs.tasks), std::move(groups)};
}

std::vector<ViewGroup> run_view_groups(const ViewSpec& spec, ViewInputs inputs) {
  return evaluate_view(spec, std::move(inputs)).into_groups();
}

}  // namespace wenlo
