/*
 * Hands a wake-up to the registered waiter or keeps it as a single stored flag. One mutex covers
 * both, so a wake-up given while a waiter is being registered is not lost.
 */
#include "commands/sync_wakeup.hpp"

#include <utility>

namespace wenlo::commands {

void SyncWakeup::nudge() {
  nudges_.fetch_add(1);
  put_back();
}

void SyncWakeup::put_back() {
  std::function<void()> waiter;
  // The waiter runs outside the lock: it may wait again at once.
  {
    std::lock_guard g(mutex_);
    if (waiter_)
      waiter = std::exchange(waiter_, nullptr);
    else
      stored_ = true;
  }
  if (waiter) waiter();
}

void SyncWakeup::cancel_wait() {
  std::lock_guard g(mutex_);
  waiter_ = nullptr;
}

void SyncWakeup::request() {
  // The flag goes first, so a waiter run by the nudge already finds it set.
  wanted_.store(true);
  nudge();
}

void SyncWakeup::on_wake(std::function<void()> waiter) {
  {
    std::lock_guard g(mutex_);
    if (!stored_) {
      waiter_ = std::move(waiter);
      return;
    }
    stored_ = false;
  }
  waiter();
}

}  // namespace wenlo::commands
