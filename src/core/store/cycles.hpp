// A team's cycles: the store's new-cycle record, built by the operations
// layer from its caller's arguments.
#pragma once

#include <optional>
#include <string>

#include "core/base/timestamp.hpp"

namespace wenlo {

// A cycle to add; it must end after it starts and overlap none of the team's.
struct NewCycle {
  std::string team_id;
  std::optional<std::string> name;
  Timestamp starts_at;
  Timestamp ends_at;
};

}  // namespace wenlo
