// What every operation is given: the store, the clock that says what "now"
// is, and who is acting. A context lives for one store job.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/base/clock.hpp"
#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/workspace.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// The system clock, the default of every context.
Timestamp system_now();

struct OpsContext {
  explicit OpsContext(const Store& store, Clock clock = system_now) : store(store), clock(std::move(clock)) {}

  const Store& store;  // not owned
  Clock clock;
  // Taken as the acting user when set; the command layer leaves it empty.
  std::optional<std::string> explicit_user_id;
  // Filled by the first resolution and reused afterwards.
  std::optional<std::string> resolved_user_id;

  Timestamp now() const { return clock(); }
};

// The acting user's id: the explicit one, else the local user (made as
// "You" on first use). Looked up at most once per context.
Result<std::string> acting_user_id(OpsContext& ctx);

// The person at this device: the user `local_user_id` names, else a new
// "You". A row that is missing is replaced; a read that fails for any other
// reason is answered as that failure.
Result<User> ensure_local_user(const Store& store, const Clock& clock);

}  // namespace wenlo
