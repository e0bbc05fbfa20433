// A task's history entries (Activity) and the updates its followers receive
// (Notification). Each carries a tagged part (ActivityKind, UpdateKind) that
// the store keeps alone as the row's payload text and that the front-end
// sees flattened into the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/json/traits.hpp"

namespace wenlo {

// The variants of ActivityKind. "from" is the value before the change, "to"
// the value after it; absent stands for none.
namespace activity {

struct Created {};
// Column names; from_id is the former column's id, which undo moves back to.
struct StateChanged {
  std::optional<std::string> from;
  std::string to;
  std::optional<std::string> from_id;
};
// Priority words, kept as plain text.
struct PriorityChanged {
  std::optional<std::string> from;
  std::string to;
};
struct AssigneeChanged {
  std::optional<std::string> from;
  std::optional<std::string> to;
};
struct TitleChanged {
  std::string from;
  std::string to;
};
struct LabelAdded {
  std::string label;
};
struct LabelRemoved {
  std::string label;
};
struct DueDateChanged {
  std::optional<Timestamp> from;
  std::optional<Timestamp> to;
};
struct EstimateChanged {
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> to;
};
struct ParentChanged {
  std::optional<std::string> from;
  std::optional<std::string> to;
};
struct CycleChanged {
  std::optional<std::string> from;
  std::optional<std::string> to;
};
struct ProjectChanged {
  std::optional<std::string> from;
  std::optional<std::string> to;
};
struct MilestoneChanged {
  std::optional<std::string> from;
  std::optional<std::string> to;
};
struct RelationAdded {
  std::string relation;
  std::string other;
};
struct RelationRemoved {
  std::string relation;
  std::string other;
};
struct Archived {};
struct Unarchived {};

}  // namespace activity

using ActivityKind =
    std::variant<activity::Created, activity::StateChanged, activity::PriorityChanged, activity::AssigneeChanged,
                 activity::TitleChanged, activity::LabelAdded, activity::LabelRemoved, activity::DueDateChanged,
                 activity::EstimateChanged, activity::ParentChanged, activity::CycleChanged, activity::ProjectChanged,
                 activity::MilestoneChanged, activity::RelationAdded, activity::RelationRemoved, activity::Archived,
                 activity::Unarchived>;

namespace update {

struct Assigned {};
struct Unassigned {};
struct Commented {
  std::string excerpt;
};
// The new column's name.
struct StateChanged {
  std::string to;
};
// The task entered a completed or canceled column.
struct Completed {};

}  // namespace update

using UpdateKind =
    std::variant<update::Assigned, update::Unassigned, update::Commented, update::StateChanged, update::Completed>;

struct Activity {
  std::string id;
  std::string issue_id;
  std::string actor_id;
  ActivityKind kind;
  Timestamp created_at;
  std::string via;  // "app" or "assistant"
};

// One update for one recipient; the recipient is not part of the record.
struct Notification {
  std::string id;
  std::string issue_id;
  std::string issue_reference;
  std::string issue_title;
  std::optional<std::string> actor_id;
  std::optional<std::string> actor_name;
  UpdateKind kind;
  Timestamp created_at;
  std::optional<Timestamp> read_at;  // absent while unread
};

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::ActivityKind)
WENLO_JSON_TYPE(wenlo::UpdateKind)
WENLO_JSON_TYPE(wenlo::Activity)
WENLO_JSON_TYPE(wenlo::Notification)
