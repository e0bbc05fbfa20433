#include "webhost/virtual_windows.hpp"

namespace wenlo::webhost {

std::expected<void, std::string> VirtualWindows::open_sticky_window(const Sticky& sticky) {
  say("sticky window: " + commands::sticky_page(sticky));
  return {};
}

// No page here has a real focus to ask about; the tests send "sticky-dismiss"
// themselves.
void VirtualWindows::dismiss_stickies_if_unfocused() { say("sticky windows asked to stand down"); }

void VirtualWindows::close_sticky_by_label(std::string_view label) { say("sticky window closed: " + std::string(label)); }

void VirtualWindows::say(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

}  // namespace wenlo::webhost
