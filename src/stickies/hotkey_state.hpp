// The hot-key as the program counts it, apart from the X server: one press
// per key-down while the keys were up, whatever the modifiers that do not
// count (CapsLock, NumLock).
#pragma once

#include <array>
#include <utility>

namespace wenlo::stickies {

// A key held down repeats its key-down; only the first is a press.
class HotkeyPresses {
 public:
  // True when this key-down is a new press.
  bool key_down() { return !std::exchange(held_, true); }
  void key_up() { held_ = false; }

 private:
  bool held_ = false;
};

// The modifier sets to grab so that the hot-key works whatever the state of
// CapsLock and NumLock: the base alone, with each, and with both. A lock
// mask of 0 (no such key) gives repeats of the same set.
std::array<unsigned, 4> grab_modifier_sets(unsigned base, unsigned caps_lock, unsigned num_lock);

// Whether an event's modifier state is exactly the base, the locks aside.
bool is_hotkey_state(unsigned state, unsigned base, unsigned caps_lock, unsigned num_lock);

}  // namespace wenlo::stickies
