/*
 * Polls the store's data version on a timer and reports when it moves, and files due recurring
 * work. Each round goes from the timer to the blocking pool and back, so one probe at a time
 * touches the watch, which has no lock.
 */
#include "app/store_watch.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/log/log.hpp"
#include "core/records/recurrences.hpp"
#include "ops/ops_context.hpp"

namespace wenlo::app {

bool StoreWatch::changed() {
  auto version = read_();
  if (!version) return false;
  // Versions 5, 5, a failed read, then 7 give false, false, false, true.
  bool moved = seen_ && *seen_ != *version;
  seen_ = *version;
  return moved;
}

struct StoreWatcher::Impl {
  commands::Runtime& runtime;
  StoreWatch watch;
  std::function<void()> on_change;
  std::chrono::milliseconds period;
  boost::asio::steady_timer timer;

  void arm() {
    timer.expires_after(period);
    timer.async_wait([this](const boost::system::error_code& ec) {
      // A cancelled wait ends the chain, as nothing arms it again.
      if (ec) return;
      boost::asio::post(runtime.blocking_pool(), [this] {
        if (watch.changed()) on_change();
        // Armed only after the callback returns, so a slow one delays the next probe instead of
        // overlapping it.
        arm();
      });
    });
  }
};

StoreWatcher::StoreWatcher(commands::Runtime& runtime, Store store, std::function<void()> on_change,
                           std::chrono::milliseconds period)
    : impl_(new Impl{runtime, StoreWatch(std::move(store)), std::move(on_change), period,
                     boost::asio::steady_timer(runtime.io())}) {}

// Defined here, where Impl is complete, as unique_ptr needs.
StoreWatcher::~StoreWatcher() = default;

void StoreWatcher::start() { impl_->arm(); }

void sweep_recurrences(const Store& store) {
  auto user = ensure_local_user(store, [&store] { return store.now(); });
  if (!user) return;
  auto filed = run_due_recurrences(store, store.now(), *user);
  if (!filed) {
    log::error(log::target::kApp, "recurrence sweep failed", {{"error", filed.error().display()}});
    return;
  }
  if (!filed->empty())
    log::info(log::target::kApp, "filed recurring work", {{"count", static_cast<std::int64_t>(filed->size())}});
}

}  // namespace wenlo::app
