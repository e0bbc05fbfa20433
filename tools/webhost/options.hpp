// wenlo-webhost --data-dir <dir> [--notes]
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace wenlo::webhost {

struct Options {
  std::string data_dir;
  bool notes = false;  // only the sticky-notes program's commands
};

// The sentence to print when the arguments are wrong.
std::expected<Options, std::string> parse_options(std::span<const std::string_view> args);

}  // namespace wenlo::webhost
