// The threads a program runs its work on, owned by the program: an
// asynchronous runtime (one io_context run by a few threads) for command
// tasks and, later, the sync scheduler and the live channel; and a pool of
// blocking threads on which every store job runs, so that a slow query holds
// one pool thread and nothing else.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace boost::asio {
class io_context;
class thread_pool;
}  // namespace boost::asio

namespace wenlo::commands {

class Runtime {
 public:
  explicit Runtime(std::size_t runtime_threads = 2, std::size_t blocking_threads = 4);
  // Stops both: work not yet started is dropped, work under way is waited
  // for. Idempotent; the destructor stops too.
  void stop();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // One task on the asynchronous runtime.
  void spawn(std::function<void()> task);
  // One job on the blocking pool.
  void spawn_blocking(std::function<void()> job);

  boost::asio::io_context& io();
  boost::asio::thread_pool& blocking_pool();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wenlo::commands
