/*
 * Implements the engine's coordination: a wake-up signal, a lock that suspends coroutines instead
 * of threads, and small guarded records. A raise either hands its wake-up to the oldest waiter
 * through that waiter's own channel or leaves one stored for the next wait. The pass lock is a
 * one-slot channel whose slot is filled while the lock is held. The engine's callbacks are set
 * once and then called without a lock, so they have to be in place before other threads use the
 * engine.
 */
#include "online/client/sync_engine.hpp"

#include <algorithm>
#include <exception>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>

#include "core/base/timestamp.hpp"

namespace wenlo::online {

namespace asio = boost::asio;

void SessionSignal::raise() {
  std::shared_ptr<Wake> next;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      stored_ = true;
      return;
    }
    // Removing the waiter under the lock is what marks it as chosen; leave() later reads its
    // absence that way. The channel holds one message, so a raise that comes before the receive
    // has begun is kept in it.
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  // Outside the lock: the send may resume the waiting coroutine at once.
  next->try_send(boost::system::error_code{});
}

bool SessionSignal::leave(const std::shared_ptr<Wake>& wake) {
  std::lock_guard lock(mutex_);
  auto it = std::ranges::find(waiting_, wake);
  if (it == waiting_.end()) return false;
  waiting_.erase(it);
  return true;
}

asio::awaitable<void> SessionSignal::wait() {
  auto wake = std::make_shared<Wake>(io_, 1);
  bool at_once = false;
  {
    std::lock_guard lock(mutex_);
    // Looking for a stored wake-up and joining the queue happen under one lock, so no raise can
    // fall between the two.
    at_once = std::exchange(stored_, false);
    if (!at_once) waiting_.push_back(wake);
  }
  if (at_once) co_return;
  boost::system::error_code ec;
  bool cancelled = true;
  std::exception_ptr refused;
  try {
    co_await wake->async_receive(asio::redirect_error(asio::use_awaitable, ec));
    // The receive may succeed although cancellation was requested meanwhile; the wake-up would
    // then be lost with the abandoned wait, so success alone does not settle it. The flag stays
    // true when the await throws.
    cancelled = (co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none;
  } catch (const boost::system::system_error&) {
    // Cancelled before the receive began.
    refused = std::current_exception();
  }
  bool chosen = !leave(wake);
  // Chosen by a raise but given up: the raise goes to the next wait.
  if (chosen && (ec || cancelled)) raise();
  if (refused) std::rethrow_exception(refused);
}

bool SessionSignal::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(stored_, false);
}

asio::awaitable<PassLock::Held> PassLock::acquire() {
  boost::system::error_code ec;
  co_await slot_.async_send(boost::system::error_code{}, asio::redirect_error(asio::use_awaitable, ec));
  co_return Held(this);
}

std::optional<PassLock::Held> PassLock::try_acquire() {
  if (!slot_.try_send(boost::system::error_code{})) return std::nullopt;
  return Held(this);
}

// Empties the slot. A sender waiting in acquire() then gets its message in, which passes the lock
// on.
void PassLock::release() { slot_.try_receive([](boost::system::error_code) {}); }

SyncEngine::SyncEngine(asio::any_io_executor io, asio::any_io_executor blocking, CredentialStore& credentials,
                       EngineOptions options, Clock clock)
    : options_(std::move(options)),
      clock_(clock ? std::move(clock) : Clock([] { return current_time(); })),
      client_(options_.http),
      credentials_(credentials),
      blocking_(std::move(blocking)),
      signal_(io),
      pass_lock_(io),
      renewal_lock_(io) {}

std::optional<SyncHealth> SyncEngine::last_sync_health() const {
  std::lock_guard lock(health_mutex_);
  return health_;
}

// State and message decide whether the health is new. The listener runs after the mutex is
// released, so it may call last_sync_health() without deadlocking.
bool SyncEngine::record_sync_health(SyncHealth health) {
  {
    std::lock_guard lock(health_mutex_);
    if (health_ && health_->state == health.state && health_->message == health.message) return false;
    health_ = health;
  }
  if (listener_) listener_(health);
  return true;
}

void SyncEngine::set_sync_status_listener(std::function<void(const SyncHealth&)> listener) {
  std::call_once(listener_once_, [&] { listener_ = std::move(listener); });
}

void SyncEngine::set_sync_requester(std::function<void()> requester) {
  std::call_once(requester_once_, [&] { requester_ = std::move(requester); });
}

void SyncEngine::request_sync() const {
  if (requester_) requester_();
}

void SyncEngine::set_event_sink(std::function<void(std::string_view, const std::string&)> sink) {
  std::call_once(sink_once_, [&] { sink_ = std::move(sink); });
}

void SyncEngine::emit(std::string_view name, const std::string& payload) const {
  if (sink_) sink_(name, payload);
}

// The set lives as long as the engine, so the answer stays false for a known id across later
// passes.
bool SyncEngine::first_set_aside(const std::string& op_id) {
  std::lock_guard lock(aside_mutex_);
  return set_aside_.insert(op_id).second;
}

}  // namespace wenlo::online
