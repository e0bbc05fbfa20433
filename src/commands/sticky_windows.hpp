// How a command opens a note's window. The desktop shell fills this in;
// programs without windows answer that none can be opened.
#pragma once

#include <expected>
#include <string>

#include "core/model/sticky.hpp"

namespace wenlo::commands {

class StickyWindows {
 public:
  virtual ~StickyWindows() = default;
  // Shows the note's window (the page "sticky.html?id=<id>"); the shell's
  // sentence when it cannot.
  virtual std::expected<void, std::string> open_sticky_window(const Sticky& sticky) = 0;
};

// The page a note's window loads.
inline std::string sticky_page(const Sticky& sticky) { return "sticky.html?id=" + sticky.id; }

}  // namespace wenlo::commands
