/*
 * Parses one timestamp argument and prints it back in the form to_text gives; a parse error is
 * returned instead.
 */
#include "core/base/timestamp.hpp"
#include "core/base/try.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

Outcome run_time(const Args& args) {
  if (args.size() != 1) return usage_error("time <text>");
  auto t = TRY(wenlo::parse_timestamp(args[0]));
  return Lines{t.to_text()};
}

}  // namespace wenlo_dev
