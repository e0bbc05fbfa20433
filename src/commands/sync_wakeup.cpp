#include "commands/sync_wakeup.hpp"

#include <utility>

namespace wenlo::commands {

void SyncWakeup::nudge() {
  std::function<void()> waiter;
  {
    std::lock_guard g(mutex_);
    nudges_.fetch_add(1);
    if (waiter_)
      waiter = std::exchange(waiter_, nullptr);
    else
      stored_ = true;
  }
  // Outside the lock: the waiter may wait again at once.
  if (waiter) waiter();
}

void SyncWakeup::request() {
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
