// The wake-up the sync scheduler waits on, one per program. It holds at most
// one stored wake-up: one given while nobody waits is kept for the next wait,
// and more given before then add nothing. Beside it, the sync-wanted flag
// marks a wake-up that must run a sync whether or not there is anything to send.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace wenlo::commands {

class SyncWakeup {
 public:
  // Gives the wake-up; never waits.
  void nudge();
  // Sets the sync-wanted flag, then gives the wake-up.
  void request();
  // Reads the flag and clears it.
  bool take_wanted() { return wanted_.exchange(false); }

  // Runs `waiter` once, at the next wake-up, or at once when one is stored.
  // One waiter at a time; a second replaces the first.
  void on_wake(std::function<void()> waiter);
  // Drops a waiting waiter without running it; a stored wake-up stays.
  void cancel_wait();
  // Stores a wake-up again that a waiter took after its wait had ended.
  void put_back();

  // How many wake-ups were given since the start.
  std::uint64_t nudges() const { return nudges_.load(); }

 private:
  std::mutex mutex_;
  bool stored_ = false;
  std::function<void()> waiter_;
  std::atomic<bool> wanted_{false};
  std::atomic<std::uint64_t> nudges_{0};
};

// What every command that used the store calls when its job returns.
inline void nudge_sync(SyncWakeup& wakeup) { wakeup.nudge(); }
// What asks for a run whether or not anything waits to be sent: sign-in and
// sign-out, linking, switching, joining, the window's focus, news from the
// live channel, a pull that stopped at its page limit.
inline void request_sync(SyncWakeup& wakeup) { wakeup.request(); }

}  // namespace wenlo::commands
