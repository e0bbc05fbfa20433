#include "stickies/hotkey_state.hpp"

namespace wenlo::stickies {

std::array<unsigned, 4> grab_modifier_sets(unsigned base, unsigned caps_lock, unsigned num_lock) {
  return {base, base | caps_lock, base | num_lock, base | caps_lock | num_lock};
}

bool is_hotkey_state(unsigned state, unsigned base, unsigned caps_lock, unsigned num_lock) {
  // Only the keyboard's modifiers count; pointer buttons held do not.
  constexpr unsigned kKeyboardModifiers = 0xff;
  return (state & kKeyboardModifiers & ~(caps_lock | num_lock)) == base;
}

}  // namespace wenlo::stickies
