// A global hot-key on X11: Ctrl+Shift+F grabbed on the root window through a
// connection of its own, its events read on GLib's main loop. Whatever
// CapsLock and NumLock say, one press per key-down; a held key's repeats and
// its release start nothing. The grab is made again when the keyboard's
// mapping changes.
#pragma once

#include <glib.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "stickies/hotkey_state.hpp"

using Display = struct _XDisplay;

namespace wenlo::stickies {

class X11Hotkey {
 public:
  // Grabs the key on the default display; the X server's refusal as text
  // (another program holds the combination: BadAccess).
  static std::expected<std::unique_ptr<X11Hotkey>, std::string> grab(std::function<void()> on_press);
  ~X11Hotkey();
  X11Hotkey(const X11Hotkey&) = delete;

  X11Hotkey& operator=(const X11Hotkey&) = delete;

 private:
  X11Hotkey(Display* display, std::function<void()> on_press) : display_(display), on_press_(std::move(on_press)) {}
  std::expected<void, std::string> grab_keys();
  void ungrab_keys();
  void read_events();

  Display* display_;
  std::function<void()> on_press_;
  unsigned long root_ = 0;
  int keycode_ = 0;
  unsigned num_lock_ = 0;
  HotkeyPresses presses_;
  bool detectable_repeat_ = false;
  guint source_ = 0;
};

}  // namespace wenlo::stickies
