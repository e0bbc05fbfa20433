// How a command opens a note's window. The desktop shell fills this in;
// programs without windows answer that none can be opened.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/sticky.hpp"

namespace wenlo::commands {

class StickyWindows {
 public:
  virtual ~StickyWindows() = default;
  // Shows the note's window (the page "sticky.html?id=<id>"); the shell's
  // sentence when it cannot.
  virtual std::expected<void, std::string> open_sticky_window(const Sticky& sticky) = 0;
  // When no sticky window has the focus, tells each visible one to stand
  // down ("sticky-dismiss") and logs how many were told.
  virtual void dismiss_stickies_if_unfocused() = 0;
  // Takes a sticky window off the screen and out of the register; a label
  // that is not a sticky one is left alone.
  virtual void close_sticky_by_label(std::string_view label) = 0;
  // The outer frames of the visible sticky windows, in physical pixels.
  virtual std::vector<StickyGeometry> visible_sticky_frames() = 0;
};

// "sticky" or "sticky-…": only windows so labelled are notes.
inline bool is_sticky_label(std::string_view label) { return label == "sticky" || label.starts_with("sticky-"); }

// The page a note's window loads.
inline std::string sticky_page(const Sticky& sticky) { return "sticky.html?id=" + sticky.id; }

}  // namespace wenlo::commands
