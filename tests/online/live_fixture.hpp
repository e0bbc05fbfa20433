// Devices with a live channel against the service double: each its own
// database, credential folder, command host, engine and channel; the
// channel's pauses go through a recorder instead of the clock, and its log
// lines are kept so that a test can wait on them and check that no token
// ever reached them.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/json/text.hpp"
#include "core/log/logger.hpp"
#include "online/client/session_store.hpp"
#include "online/live/live_channel.hpp"
#include "online_fixture.hpp"

namespace wenlo::online::test {

using std::chrono::milliseconds;

// Waits until `done` holds, looking every few milliseconds; false after `limit`.
inline bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  // The steady clock is used so that a change of the machine's time cannot stretch or shorten the
  // wait.
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The limit is looked at only after the condition has failed, so the condition is asked at
    // least once, even with a limit of zero.
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

// The channel's pauses: each asked length is kept; from the `hold_from`-th
// on, a pause lasts until the session signal ends it.
struct PauseRecorder {
  std::mutex mutex;
  std::vector<milliseconds> asked;
  // Compared with the count after the new pause is added: with 2, the first two pauses return at
  // once and the third holds (3 > 2). The default 0 holds from the very first pause.
  std::size_t hold_from = 0;

  std::vector<milliseconds> seen() {
    std::lock_guard lock(mutex);
    return asked;
  }
  std::size_t count() { return seen().size(); }

  std::function<boost::asio::awaitable<void>(milliseconds)> pause() {
    // The closure keeps a bare pointer to the recorder, so the recorder has to outlive any
    // coroutine that still pauses through it.
    return [this](milliseconds d) -> boost::asio::awaitable<void> {
      bool hold;
      {
        // The lock has its own scope so that it is released before the coroutine suspends; held
        // across the wait, it would block seen() and the next pause.
        std::lock_guard lock(mutex);
        asked.push_back(d);
        hold = asked.size() > hold_from;
      }
      if (!hold) co_return;
      // The hour merely stands for "no end". Cancelling the wait is what ends it early, and the
      // redirected error code lets the coroutine then return normally instead of throwing.
      boost::asio::steady_timer forever(co_await boost::asio::this_coro::executor, std::chrono::hours(1));
      boost::system::error_code ec;
      co_await forever.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    };
  }
};

// Every line the live target logs, kept.
class LiveLog {
 public:
  LiveLog() {
    auto filter = log::Filter::parse("warn,wenlo_app_lib::live=debug", log::Level::Warn);
    // Installing hands back the logger that was there, which the destructor puts in place again.
    // The sink writes into this object, so it must not stay installed after the object is gone.
    previous_ = log::install_logger(std::make_shared<log::Logger>(*filter, [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    }));
  }
  ~LiveLog() { log::install_logger(previous_); }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::size_t count(std::string_view text) {
    std::size_t n = 0;
    // Counts lines, not occurrences: a line holding the text twice adds one. It works on a copy,
    // so logging can go on meanwhile.
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::shared_ptr<log::Logger> previous_;
};

// The file store, counting the reads of its entries: every look at the
// live target reads the access token.
class CountingCredentials : public CredentialStore {
 public:
  explicit CountingCredentials(std::unique_ptr<CredentialStore> inner) : inner_(std::move(inner)) {}
  std::string_view kind() const override { return inner_->kind(); }
  CredentialResult<std::optional<std::string>> get(std::string_view name) override {
    // Counted before the inner store is asked, so a read that fails or finds nothing counts too.
    ++reads;
    return inner_->get(name);
  }
  CredentialResult<void> set(std::string_view name, std::string_view value) override { return inner_->set(name, value); }
  CredentialResult<void> remove(std::string_view name) override { return inner_->remove(name); }
  CredentialResult<std::vector<std::string>> names() override { return inner_->names(); }
  std::filesystem::path lock_file() const override { return inner_->lock_file(); }

  std::atomic<int> reads{0};

 private:
  std::unique_ptr<CredentialStore> inner_;
};

class LiveDevice {
 public:
  LiveDevice(wenlo::test::TempDir& dir, const std::string& name, HttpOptions http) : name_(name) {
    auto store = open_store_file(dir.file(name + ".db"));
    EXPECT_TRUE(store) << store.error().display();
    store_.emplace(*store);
    // The engine is given a reference to this wrapper, not to the file store inside, so that its
    // reads are counted.
    credentials = std::make_unique<CountingCredentials>(make_file_store(dir.file(name + "-credentials")));
    // The registry keeps a view of its table.
    static const std::vector<commands::Command> table = [] {
      std::vector<commands::Command> all;
      for (auto family : {commands::account_commands(), commands::live_commands()})
        all.insert(all.end(), family.begin(), family.end());
      return all;
    }();
    auto registry = commands::CommandRegistry::of(table);
    EXPECT_TRUE(registry);
    host_ = std::make_unique<commands::CommandHost>(std::move(*registry), *store_);
    EngineOptions options;
    options.http = std::move(http);
    // The engine runs on the host's executors, which is why the host is built before it and
    // destroyed after it.
    engine_ = std::make_unique<SyncEngine>(host_->runtime().io().get_executor(),
                                           host_->runtime().blocking_pool().get_executor(), *credentials, options);
    host_->set_online(engine_.get());
    live_ = new_live_channel(engine_->session_signal());
    host_->set_live(live_.get());
    // The device id is the plain name, so a test can compare roster_devices() with the names it
    // chose.
    EXPECT_TRUE(write_setting(*store_, setting::kDeviceId, name));
  }

  ~LiveDevice() {
    // Stopped first: work on the runtime uses the engine, this object's mutex and its event list,
    // all of which are about to go. The engine follows, then the host whose executors it holds.
    host_->runtime().stop();
    engine_.reset();
    host_.reset();
  }

  void start(LiveOptions options) {
    auto h = std::make_shared<LiveHost>();
    h->engine = engine_.get();
    h->store = *store_;
    // No sync is run here; the request is just counted.
    h->request_sync = [this] { ++syncs; };
    h->emit_presence = [this](const std::vector<Presence>& members) {
      std::lock_guard lock(mutex_);
      events_.push_back(json::to_text(members));
    };
    // A test that brings its own pause keeps it; the recorder then sees nothing.
    if (!options.pause) options.pause = pauses.pause();
    h->options = std::move(options);
    start_live_once(live_, std::move(h), host_->runtime().io().get_executor());
  }

  commands::Answer call(const std::string& command, const std::string& args = "{}") {
    auto a = host_->call(command, args);
    EXPECT_TRUE(a) << command;
    return a.value_or(commands::Answer::shell_text("not registered"));
  }

  std::string access_token() {
    // This goes through the counting store as well, so a call adds one to the read count. A failed
    // read and a missing token both come back as an empty string.
    auto token = credentials->get("access-token");
    return token && *token ? **token : std::string();
  }

  // The members' devices of the roster, in its order.
  std::vector<std::string> roster_devices() {
    std::vector<std::string> devices;
    for (const auto& p : presence_snapshot(*live_)) devices.push_back(p.device);
    return devices;
  }

  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  void link(const std::string& workspace_id) {
    // Written before the signal is raised, so that whatever the signal wakes already finds the new
    // workspace.
    EXPECT_TRUE(write_setting(*store_, setting::kSyncRemoteWorkspace, workspace_id));
    engine_->session_signal().raise();
  }

  const std::string& name() const { return name_; }
  Store& store() { return *store_; }
  SyncEngine& engine() { return *engine_; }
  LiveChannel& live() { return *live_; }
  std::shared_ptr<LiveChannel> live_ptr() { return live_; }
  commands::CommandHost& host() { return *host_; }

  std::unique_ptr<CountingCredentials> credentials;
  PauseRecorder pauses;
  std::atomic<int> syncs{0};

 private:
  std::string name_;
  std::optional<Store> store_;
  std::unique_ptr<commands::CommandHost> host_;
  std::unique_ptr<SyncEngine> engine_;
  std::shared_ptr<LiveChannel> live_;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace wenlo::online::test
