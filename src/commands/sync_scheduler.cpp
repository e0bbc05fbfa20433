/*
 * Runs sync after sync in one endless coroutine. Each round waits for a wake-up or a deadline,
 * decides whether a run is needed, syncs, and derives the next deadline from the health the engine
 * recorded. A round ended by the deadline always goes on to sync when an engine and a store are
 * present; one ended by a wake-up does so if the sync-wanted flag was set or unpushed changes
 * exist. The wait shares a small locked state with the callback it leaves in the wake-up, so that
 * a wake-up arriving as the wait ends is put back and not lost.
 */
#include "commands/sync_scheduler.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <mutex>

#include "core/log/log.hpp"
#include "online/client/sync_engine.hpp"
#include "online/client/sync_run.hpp"

namespace wenlo::commands {

namespace asio = boost::asio;

namespace {

// The real clock: `now` and the timers both use steady_clock, so deadlines are not moved by
// changes to the system's wall time.
class MachineClock : public SchedulerClock {
 public:
  SchedulerTime now() const override { return std::chrono::steady_clock::now(); }
  std::shared_ptr<asio::steady_timer> timer(asio::any_io_executor io, SchedulerTime deadline) override {
    return std::make_shared<asio::steady_timer>(io, deadline);
  }
};

// Shared by a wait and the waiter it left with the wake-up, which may
// outlive the runtime: it holds the timer weakly.
struct WaitState {
  // Guards the three fields below, since a wake-up may be given from another thread than the one
  // that waits.
  std::mutex mutex;
  // Set once the wait has made up its mind; a waiter that runs later must hand its wake-up back.
  bool done = false;
  bool woke = false;
  std::weak_ptr<asio::steady_timer> timer;
};

// Sleeps until the clock itself has reached the deadline. A timer that ends early, by a cancel for
// instance, only leads to another turn of the loop.
asio::awaitable<void> sleep_for(SchedulerClock& clock, SchedulerDuration d) {
  auto io = co_await asio::this_coro::executor;
  const SchedulerTime deadline = clock.now() + d;
  while (clock.now() < deadline) {
    auto t = clock.timer(io, deadline);
    boost::system::error_code ec;
    co_await t->async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
}

}  // namespace

std::unique_ptr<SchedulerClock> machine_scheduler_clock() { return std::make_unique<MachineClock>(); }

// The first failure already doubles the base. With the default 5 s, offline runs give 10, 20, 40
// and then 60 s, as 80 is over the cap; signed-out runs go on through 80 and 160 to 300 s.
SchedulerDuration next_sync_delay(const std::optional<SyncHealth>& health, std::uint32_t& failures,
                                  const SchedulerDelays& delays) {
  bool offline = health && health->state == SyncState::Offline;
  bool signed_out = health && health->state == SyncState::SignedOut;
  // Missing health and every other state count as a normal run, which resets the back-off.
  if (!offline && !signed_out) {
    failures = 0;
    return delays.base;
  }
  // Stops at the largest value, since wrapping to zero would restart the back-off.
  if (failures != UINT32_MAX) ++failures;
  // The shift is held at 8, a factor of 256, so a long run of failures can neither shift past the
  // width of the integer nor overflow the duration.
  SchedulerDuration delay = delays.base * (1u << std::min<std::uint32_t>(failures, 8));
  return std::min(delay, offline ? delays.offline_cap : delays.signed_out_cap);
}

asio::awaitable<bool> wait_for_wakeup(SchedulerClock& clock, SyncWakeup& wakeup, SchedulerTime deadline) {
  // Leaves before registering a waiter, so a stored wake-up is kept for the next wait.
  if (clock.now() >= deadline) co_return false;
  auto io = co_await asio::this_coro::executor;
  auto state = std::make_shared<WaitState>();
  // With a wake-up already stored this callback runs at once, before any timer exists; `woke` is
  // then set and the loop below ends on its first check.
  wakeup.on_wake([state, &wakeup] {
    std::unique_lock lock(state->mutex);
    if (state->done) {
      // Unlocked first, because put_back may run another waiter on the spot and that should not
      // happen under this lock.
      lock.unlock();
      wakeup.put_back();
      return;
    }
    state->woke = true;
    // The cancel is posted to the timer's executor and not made here, as the waking thread must
    // not touch the timer while the coroutine uses it.
    if (auto t = state->timer.lock()) asio::post(t->get_executor(), [t] { t->cancel(); });
  });
  for (;;) {
    std::shared_ptr<asio::steady_timer> t;
    {
      std::lock_guard lock(state->mutex);
      // Check and timer are handled under one lock: a wake-up before it is seen in `woke`, and one
      // after it finds the timer to cancel.
      if (state->woke || clock.now() >= deadline) break;
      t = clock.timer(io, deadline);
      state->timer = t;
    }
    boost::system::error_code ec;
    co_await t->async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  bool woke;
  {
    std::lock_guard lock(state->mutex);
    // Closing the state and reading `woke` in one step means a wake-up is either reported by this
    // wait or put back by the callback.
    state->done = true;
    woke = state->woke;
  }
  // Only a wait that timed out can still have its callback registered; when woken, the callback
  // has already been taken.
  if (!woke) wakeup.cancel_wait();
  co_return woke;
}

// `parts` lives in the coroutine frame, but the clock and the wake-up are plain pointers. They
// must be set and must outlive the task.
asio::awaitable<void> run_sync_scheduler(SchedulerParts parts) {
  SchedulerClock& clock = *parts.clock;
  SyncWakeup& wakeup = *parts.wakeup;
  SchedulerTime deadline = clock.now() + parts.delays.first;
  std::uint32_t failures = 0;
  for (;;) {
    bool forced = true;
    if (co_await wait_for_wakeup(clock, wakeup, deadline)) {
      // Gather the changes that follow the first.
      co_await sleep_for(clock, parts.delays.gather);
      forced = wakeup.take_wanted();
    } else {
      // The deadline forces a run anyway, so the flag is cleared here; left set, it would force a
      // second run at the next soft wake-up.
      wakeup.take_wanted();
    }
    // Without an engine or a store the round is dropped and the scheduler looks again after the
    // base delay, or at the next wake-up.
    if (!parts.engine || !parts.store) {
      deadline = clock.now() + parts.delays.base;
      continue;
    }
    online::SyncEngine& engine = *parts.engine;
    const Store& store = *parts.store;
    if (!forced) {
      auto health = engine.last_sync_health();
      // A soft wake-up does not retry a refused session. `deadline` is left as it was, so the
      // backed-off run still comes at its time.
      if (health && health->state == SyncState::SignedOut) continue;
      auto unpushed = [&] { return online::has_unpushed_changes(store); };
      // The store is asked on the pool, which keeps this query off the strand. With nothing to
      // send, the old deadline stands here too.
      if (!co_await online::on_pool(engine, unpushed)) continue;
    }
    auto outcome = co_await online::refresh_and_sync(engine, store);
    if (outcome && outcome->result.changed > 0) {
      log::info(log::target::kApp, "sync applied remote changes", {{"changed", outcome->result.changed}});
      engine.emit("sync-changed", std::to_string(outcome->result.changed));
    }
    SchedulerDuration delay = next_sync_delay(engine.last_sync_health(), failures, parts.delays);
    if (parts.planned) parts.planned(delay);
    deadline = clock.now() + delay;
  }
}

void spawn_sync_scheduler(asio::io_context& io, SchedulerParts parts, std::function<void(std::exception_ptr)> ended) {
  asio::co_spawn(asio::make_strand(io), run_sync_scheduler(std::move(parts)),
                 [ended = std::move(ended)](std::exception_ptr e) {
                   // The handler is also called with a null exception on a normal end, and `ended`
                   // may be empty, so both are checked.
                   if (e && ended) ended(e);
                 });
}

}  // namespace wenlo::commands
