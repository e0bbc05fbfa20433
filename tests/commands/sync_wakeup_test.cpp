/*
 * Checks that wake-ups given while nobody waits are kept as one for the next waiter, that a waiter
 * runs once for each time it waits, and that a request is marked as wanted before the waiter runs.
 */
#include "commands/sync_wakeup.hpp"

#include <gtest/gtest.h>

namespace wenlo::commands {
namespace {

TEST(SyncWakeup, KeepsOneWakeUpForTheNextWait) {
  SyncWakeup w;
  int woken = 0;
  // Two wake-ups while nobody waits store one.
  nudge_sync(w);
  nudge_sync(w);
  w.on_wake([&] { ++woken; });
  EXPECT_EQ(woken, 1);
  w.on_wake([&] { ++woken; });
  EXPECT_EQ(woken, 1) << "the stored wake-up was used up";
  nudge_sync(w);
  EXPECT_EQ(woken, 2);
  nudge_sync(w);
  EXPECT_EQ(woken, 2) << "a waiter runs once";
  EXPECT_EQ(w.nudges(), 4u);
}

TEST(SyncWakeup, ARequestSetsTheWantedFlagBeforeWaking) {
  SyncWakeup w;
  bool wanted_when_woken = false;
  w.on_wake([&] { wanted_when_woken = w.take_wanted(); });
  w.request();
  EXPECT_TRUE(wanted_when_woken);
  EXPECT_FALSE(w.take_wanted());
  nudge_sync(w);
  EXPECT_FALSE(w.take_wanted()) << "a plain nudge wants nothing";
}

// A waiter may wait again from inside its own wake-up.
TEST(SyncWakeup, AWaiterCanWaitAgainWhenWoken) {
  SyncWakeup w;
  int woken = 0;
  // The lambda holds wait by reference to pass itself on again, so wait has to outlive the last
  // nudge.
  std::function<void()> wait = [&] {
    ++woken;
    w.on_wake(wait);
  };
  w.on_wake(wait);
  for (int i = 0; i < 3; ++i) nudge_sync(w);
  EXPECT_EQ(woken, 3);
}

}  // namespace
}  // namespace wenlo::commands
