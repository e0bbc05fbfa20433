// Milestones: the store's new-milestone record and the name history shows.
#pragma once

#include <optional>
#include <string>

#include "core/base/timestamp.hpp"
#include "core/store/sqlite.hpp"

namespace wenlo {

// A milestone to add last in its project's order.
struct NewMilestone {
  std::string project_id;
  std::string name;
  std::optional<Timestamp> target_date;
};

// None for no id, an id not stored, or any failure.
std::optional<std::string> milestone_name(sqlite::Connection& conn, const std::optional<std::string>& milestone_id);

}  // namespace wenlo
