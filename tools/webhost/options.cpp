/*
 * Walks the arguments once from left to right and stops at the first it cannot use; a repeated
 * --data-dir replaces the earlier one.
 */
#include "webhost/options.hpp"

namespace wenlo::webhost {

std::expected<Options, std::string> parse_options(std::span<const std::string_view> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--notes") {
      options.notes = true;
    } else if (args[i] == "--data-dir" && i + 1 < args.size() && !args[i + 1].empty()) {
      options.data_dir = args[++i];
    } else {
      // A --data-dir that comes last or is followed by an empty string also ends here, named as
      // the unexpected argument itself.
      return std::unexpected("unexpected argument: " + std::string(args[i]));
    }
  }
  if (options.data_dir.empty()) return std::unexpected(std::string("--data-dir <dir> is required"));
  return options;
}

}  // namespace wenlo::webhost
