#include "online/client/sync_engine.hpp"

#include <boost/asio/redirect_error.hpp>

#include "core/base/timestamp.hpp"

namespace wenlo::online {

namespace asio = boost::asio;

void SessionSignal::raise() { channel_.try_send(boost::system::error_code{}); }

asio::awaitable<void> SessionSignal::wait() {
  boost::system::error_code ec;
  co_await channel_.async_receive(asio::redirect_error(asio::use_awaitable, ec));
}

bool SessionSignal::take() {
  return channel_.try_receive([](boost::system::error_code) {});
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

bool SyncEngine::first_set_aside(const std::string& op_id) {
  std::lock_guard lock(aside_mutex_);
  return set_aside_.insert(op_id).second;
}

}  // namespace wenlo::online
