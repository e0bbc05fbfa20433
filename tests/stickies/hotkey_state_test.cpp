// The hot-key's count of presses and the modifier sets it grabs and accepts.
#include <gtest/gtest.h>

#include <set>

#include "stickies/hotkey_state.hpp"

namespace wenlo::stickies {
namespace {

// X11's modifier bits.
constexpr unsigned kShift = 1, kLock = 2, kControl = 4, kAlt = 8, kNumLock = 16, kButton1 = 256;
constexpr unsigned kBase = kControl | kShift;

TEST(HotkeyPresses, AHeldKeyIsOnePressAndReleasingStartsNothing) {
  // Each key-down or key-up ('d', 'u') and whether it is a press.
  struct Case {
    const char* keys;
    int presses;
  };
  for (const Case& c : {Case{"d", 1}, Case{"ddd", 1}, Case{"dddu", 1}, Case{"dudu", 2}, Case{"u", 0}, Case{"uud", 1},
                        Case{"ddduddd", 2}}) {
    HotkeyPresses presses;
    int counted = 0;
    for (const char* k = c.keys; *k; ++k) {
      if (*k == 'd') counted += presses.key_down();
      else presses.key_up();
    }
    EXPECT_EQ(counted, c.presses) << c.keys;
  }
}

TEST(HotkeyModifiers, EveryLockStateIsGrabbed) {
  auto sets = grab_modifier_sets(kBase, kLock, kNumLock);
  EXPECT_EQ(std::set<unsigned>(sets.begin(), sets.end()),
            (std::set<unsigned>{kBase, kBase | kLock, kBase | kNumLock, kBase | kLock | kNumLock}));
  // A keyboard without NumLock: the same sets, nothing else.
  auto without = grab_modifier_sets(kBase, kLock, 0);
  EXPECT_EQ(std::set<unsigned>(without.begin(), without.end()), (std::set<unsigned>{kBase, kBase | kLock}));
}

TEST(HotkeyModifiers, TheLocksAndButtonsAsideTheStateMustBeCtrlShift) {
  struct Case {
    unsigned state;
    unsigned num_lock;
    bool hotkey;
  };
  const Case cases[] = {
      {kBase, kNumLock, true},
      {kBase | kLock, kNumLock, true},
      {kBase | kNumLock, kNumLock, true},
      {kBase | kLock | kNumLock, kNumLock, true},
      {kBase | kButton1, kNumLock, true},
      {kControl, kNumLock, false},
      {kShift | kNumLock, kNumLock, false},
      {kBase | kAlt, kNumLock, false},
      // Where NumLock is not on a modifier, that bit is a real modifier.
      {kBase | kNumLock, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_hotkey_state(c.state, kBase, kLock, c.num_lock), c.hotkey) << c.state << " numlock " << c.num_lock;
}

}  // namespace
}  // namespace wenlo::stickies
