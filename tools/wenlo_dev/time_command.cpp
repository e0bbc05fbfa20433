#include "core/base/timestamp.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

int run_time(const Args& args) {
  if (args.size() != 1) return usage_error("time <text>");
  auto t = wenlo::parse_timestamp(args[0]);
  if (!t) return fail_with(t.error());
  print_line(t->to_text());
  return 0;
}

}  // namespace wenlo_dev
