// Running the recurrence sweep from the shell, as the desktop program does at
// start, acting as the local user.
#include <optional>
#include <string>

#include "core/base/clock.hpp"
#include "core/model/workspace.hpp"
#include "core/store/recurrences.hpp"
#include "core/store/store.hpp"
#include "wenlo_dev/store_tasks.hpp"

namespace wenlo_dev {

int store_sweep(const Args& args) {
  constexpr const char* kUsage = "store sweep <db> [--now <timestamp>]";
  std::optional<wenlo::Timestamp> fixed;
  if (args.size() == 3 && args[1] == "--now") {
    auto given = wenlo::parse_timestamp(args[2]);
    if (!given) return fail_with(args[2] + ": " + given.error());
    fixed = *given;
  } else if (args.size() != 1) {
    return usage_error(kUsage);
  }
  auto opened = wenlo::open_store_file(args[0]);
  if (!opened) return fail_with(opened.error().display());
  // With --now, everything the sweep writes is stamped at the instant it sweeps at.
  const wenlo::Store store = fixed ? opened->with_clock(wenlo::fixed_clock(*fixed)) : *opened;
  const wenlo::Timestamp now = store.now();
  auto user_id = acting_user(store);
  if (!user_id) return fail_with(user_id.error().display());
  auto user = store.load_user(*user_id);
  if (!user) return fail_with(user.error().display());
  auto runs = store.run_due_recurrences(now, *user);
  if (!runs) return fail_with(runs.error().display());
  print_line(std::to_string(runs->size()));
  return 0;
}

}  // namespace wenlo_dev
