// The state object every online operation goes through: the one HTTPS
// client, the store of secrets, the session-change signal, the pass lock,
// and the last sync health with its listener.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

#include "core/base/clock.hpp"
#include "core/messages/service.hpp"
#include "online/client/session_memory.hpp"
#include "online/http/client.hpp"
#include "online/secrets/credential_store.hpp"

namespace wenlo::online {

// The service the browser sign-in uses unless the setting
// `sync_default_server_url` names another.
inline constexpr std::string_view kDefaultServiceUrl = "https://sync.dovetrim.com";

// A notification that keeps at most one wake-up while nobody waits. A
// raise is never lost: one that reaches a wait being given up (cancelled,
// as when a wait is raced against another operation that finished first)
// goes on to the next wait.
class SessionSignal {
 public:
  explicit SessionSignal(boost::asio::any_io_executor io) : io_(std::move(io)) {}
  // Never blocks; a second raise before anybody waited is merged with the first.
  void raise();
  boost::asio::awaitable<void> wait();
  // Takes a stored wake-up without waiting; false when none was stored.
  bool take();

 private:
  // One per wait, used once: a channel whose receive was cancelled may
  // refuse the next send, so none is reused after a cancellation.
  using Wake = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
  // False when a raise had already chosen `wake`.
  bool leave(const std::shared_ptr<Wake>& wake);

  boost::asio::any_io_executor io_;
  std::mutex mutex_;
  bool stored_ = false;
  std::deque<std::shared_ptr<Wake>> waiting_;  // oldest first
};

// Keeps two sync passes apart without blocking a thread.
class PassLock {
 public:
  explicit PassLock(boost::asio::any_io_executor io) : slot_(std::move(io), 1) {}
  class Held {
   public:
    explicit Held(PassLock* lock) : lock_(lock) {}
    Held(Held&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)) {}
    Held& operator=(Held&&) = delete;
    ~Held() {
      if (lock_) lock_->release();
    }

   private:
    PassLock* lock_;
  };
  boost::asio::awaitable<Held> acquire();
  std::optional<Held> try_acquire();

 private:
  void release();
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> slot_;
};

struct EngineOptions {
  HttpOptions http;
  // How long the browser sign-in waits for the browser to come back.
  std::chrono::steady_clock::duration browser_wait = std::chrono::minutes(5);
  // How long one loopback connection may take to send its request.
  std::chrono::steady_clock::duration loopback_read = std::chrono::seconds(3);
};

class SyncEngine {
 public:
  // `io` runs the tasks; `blocking` takes the keyring's blocking calls.
  SyncEngine(boost::asio::any_io_executor io, boost::asio::any_io_executor blocking, CredentialStore& credentials,
             EngineOptions options = {}, Clock clock = {});

  HttpClient& client() { return client_; }
  CredentialStore& credentials() { return credentials_; }
  SessionSignal& session_signal() { return signal_; }
  PassLock& pass_lock() { return pass_lock_; }
  // One token renewal at a time; held across the renewal's request.
  PassLock& renewal_lock() { return renewal_lock_; }
  // Held (briefly, on the pool) while the stored session is read and
  // replaced or forgotten, so a renewal never stores over a sign-out.
  std::mutex& session_mutex() { return session_mutex_; }
  SessionMemory& session_memory() { return session_memory_; }
  const EngineOptions& options() const { return options_; }
  const Clock& clock() const { return clock_; }
  boost::asio::any_io_executor blocking_executor() const { return blocking_; }

  std::optional<SyncHealth> last_sync_health() const;
  // Replaces the health when it differs and calls the listener only then;
  // false when it was the recorded one.
  bool record_sync_health(SyncHealth health);
  // The first listener stays; later ones are dropped.
  void set_sync_status_listener(std::function<void(const SyncHealth&)> listener);

  // What asks the scheduler for a run (the command layer's wake-up); set
  // once by the program, nothing before.
  void set_sync_requester(std::function<void()> requester);
  void request_sync() const;

  // Where the engine's events go to every window ("sync-changed"); the
  // payload is JSON text. Set once; a failure to emit is the sink's.
  void set_event_sink(std::function<void(std::string_view name, const std::string& payload)> sink);
  void emit(std::string_view name, const std::string& payload) const;

  // True the first time this change is set aside as too large to send, so
  // it is logged once.
  bool first_set_aside(const std::string& op_id);

 private:
  EngineOptions options_;
  Clock clock_;
  HttpClient client_;
  CredentialStore& credentials_;
  boost::asio::any_io_executor blocking_;
  SessionSignal signal_;
  PassLock pass_lock_;
  PassLock renewal_lock_;
  std::mutex session_mutex_;
  SessionMemory session_memory_;
  mutable std::mutex health_mutex_;
  std::optional<SyncHealth> health_;
  std::once_flag listener_once_;
  std::function<void(const SyncHealth&)> listener_;
  std::once_flag requester_once_;
  std::function<void()> requester_;
  std::once_flag sink_once_;
  std::function<void(std::string_view, const std::string&)> sink_;
  std::mutex aside_mutex_;
  std::set<std::string> set_aside_;
};

namespace detail {
template <class T, class Work>
boost::asio::awaitable<T> run_work(Work* work) {
  co_return (*work)();
}
}  // namespace detail

// Runs blocking `work` on the engine's blocking executor and resumes the
// caller on its own executor with the answer. The work is the caller's
// named local, passed by reference: g++ 12 copies closures with captured
// strings into a coroutine frame bitwise, so none is passed by value.
template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work&>> on_pool(SyncEngine& engine, Work& work) {
  using T = std::invoke_result_t<Work&>;
  co_return co_await boost::asio::co_spawn(engine.blocking_executor(), detail::run_work<T>(&work),
                                           boost::asio::use_awaitable);
}

}  // namespace wenlo::online
