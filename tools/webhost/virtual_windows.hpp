// The test host's note windows: none is drawn. Opening one prints its page
// on standard error ("sticky window: sticky.html?id=<id>"), so that a test
// can open that page in its browser as the window would; closing one prints
// its label. The pages themselves keep virtual frames (the page's bridge).
#pragma once

#include <cstdio>
#include <mutex>

#include "commands/sticky_windows.hpp"

namespace wenlo::webhost {

class VirtualWindows : public commands::StickyWindows {
 public:
  explicit VirtualWindows(std::FILE* out) : out_(out) {}
  std::expected<void, std::string> open_sticky_window(const Sticky& sticky) override;
  void dismiss_stickies_if_unfocused() override;
  void close_sticky_by_label(std::string_view label) override;
  std::vector<StickyGeometry> visible_sticky_frames() override { return {}; }

 private:
  void say(const std::string& line);
  std::mutex mutex_;
  std::FILE* out_;
};

}  // namespace wenlo::webhost
