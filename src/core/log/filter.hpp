// The log filter: a bare level, or comma-separated `target=level` directives,
// or both ("info,wenlo_app_lib::sync=debug"). A target's level is that of
// the most specific directive naming it or a "::" prefix of it; targets no
// directive names take the bare level, else the program's default.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/log.hpp"

namespace wenlo::log {

// "trace", "debug", "info", "warn", "error" or "off", in any letter case.
std::optional<Level> parse_level(std::string_view word);
std::string_view level_word(Level level);

class Filter {
 public:
  // Everything at `level` and above, from every target.
  explicit Filter(Level level) : default_(level) {}

  // nullopt when any directive does not read, or none is given: the caller
  // then falls back to its default as a whole.
  static std::optional<Filter> parse(std::string_view text, Level program_default);
  // The filter of the environment's text: its own when it reads, else the
  // program's default.
  static Filter from_text_or(const std::optional<std::string>& text, Level program_default);

  Level level_for(std::string_view target) const;
  bool allows(Level level, std::string_view target) const;
  // The most verbose level any target can have; cheaper to test first.
  Level lowest() const { return lowest_; }

 private:
  struct Directive {
    std::string target;
    Level level;
  };
  void add(Directive d);

  Level default_;
  Level lowest_ = default_;
  std::vector<Directive> directives_;  // longest target first
};

}  // namespace wenlo::log
