// Running the recurrence sweep from the shell, as the desktop program does at
// start, acting as the local user.
#include <optional>
#include <string>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/model/workspace.hpp"
#include "core/records/recurrences.hpp"
#include "core/records/users.hpp"
#include "core/store/store.hpp"
#include "wenlo_dev/store_tasks.hpp"

namespace wenlo_dev {

Outcome store_sweep(const Args& args) {
  constexpr const char* kUsage = "store sweep <db> [--now <timestamp>]";
  std::optional<wenlo::Timestamp> fixed;
  if (args.size() == 3 && args[1] == "--now") {
    auto given = wenlo::parse_timestamp(args[2]);
    if (!given) return fail_with(args[2] + ": " + given.error());
    fixed = *given;
  } else if (args.size() != 1) {
    return usage_error(kUsage);
  }
  auto opened = TRY(wenlo::open_store_file(args[0]));
  // With --now, everything the sweep writes is stamped at the instant it sweeps at.
  const wenlo::Store store = fixed ? opened.with_clock(wenlo::fixed_clock(*fixed)) : opened;
  const wenlo::Timestamp now = store.now();
  auto user_id = TRY(acting_user(store));
  auto user = TRY(load_user(store, user_id));
  auto runs = TRY(run_due_recurrences(store, now, user));
  return Lines{std::to_string(runs.size())};
}

}  // namespace wenlo_dev
