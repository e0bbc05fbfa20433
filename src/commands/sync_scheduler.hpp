// The sync scheduler: a task of the runtime that runs a sync run on a timer
// and at every wake-up (a soft one only when something waits to be sent),
// backing off while the service is unreachable or refuses the session.
// Its clock and delays are handed in, so tests move time themselves.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <exception>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "commands/sync_wakeup.hpp"
#include "core/messages/service.hpp"
#include "core/store/store.hpp"

namespace wenlo::online {
class SyncEngine;
}

namespace wenlo::commands {

using SchedulerDuration = std::chrono::steady_clock::duration;
using SchedulerTime = std::chrono::steady_clock::time_point;

struct SchedulerDelays {
  SchedulerDuration first = std::chrono::seconds(1);
  SchedulerDuration gather = std::chrono::milliseconds(400);
  SchedulerDuration base = std::chrono::seconds(5);
  SchedulerDuration offline_cap = std::chrono::seconds(60);
  SchedulerDuration signed_out_cap = std::chrono::seconds(300);
};

// Where the scheduler's time comes from.
class SchedulerClock {
 public:
  virtual ~SchedulerClock() = default;
  virtual SchedulerTime now() const = 0;
  // A timer that ends at `deadline` of this clock, or earlier when cancelled.
  virtual std::shared_ptr<boost::asio::steady_timer> timer(boost::asio::any_io_executor io, SchedulerTime deadline) = 0;
};

// The steady clock of the machine.
std::unique_ptr<SchedulerClock> machine_scheduler_clock();

// The delay after a run, from the health it recorded; `failures` counts the
// consecutive runs that ended offline or signed-out.
SchedulerDuration next_sync_delay(const std::optional<SyncHealth>& health, std::uint32_t& failures,
                                  const SchedulerDelays& delays);

struct SchedulerParts {
  online::SyncEngine* engine = nullptr;  // none: nothing to run yet
  std::optional<Store> store;
  SyncWakeup* wakeup = nullptr;
  SchedulerClock* clock = nullptr;
  SchedulerDelays delays;
  // Told each delay chosen, before the wait (for the program's log and tests).
  std::function<void(SchedulerDuration)> planned;
};

// Waits until `deadline` or a wake-up, the deadline looked at first; true
// when a wake-up ended it. A wake-up that comes after the wait ended stays
// stored for the next.
boost::asio::awaitable<bool> wait_for_wakeup(SchedulerClock& clock, SyncWakeup& wakeup, SchedulerTime deadline);

// Never ends; it goes with the runtime.
boost::asio::awaitable<void> run_sync_scheduler(SchedulerParts parts);

// Starts it on a strand of `io`: a wake-up's cancel of the timer then never
// runs between the timer's making and the wait on it. `ended` hears of an
// exception that ended it.
void spawn_sync_scheduler(boost::asio::io_context& io, SchedulerParts parts,
                          std::function<void(std::exception_ptr)> ended = {});

}  // namespace wenlo::commands
