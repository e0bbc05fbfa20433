/*
 * Runs posted work on two sets of threads: a group that shares one io_context, and a separate pool
 * for blocking jobs. Impl starts both when constructed, and stopping ends the io_context side
 * before the pool. A request for zero threads of either sort gives one.
 */
#include "commands/runtime.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>
#include <vector>

namespace wenlo::commands {

namespace asio = boost::asio;

struct Runtime::Impl {
  asio::io_context io;
  // Without this guard run() would return at once while nothing is queued, and the threads would
  // end before the first spawn.
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{io.get_executor()};
  std::vector<std::thread> threads;
  asio::thread_pool pool;

  Impl(std::size_t runtime_threads, std::size_t blocking_threads) : pool(blocking_threads) {
    threads.reserve(runtime_threads);
    for (std::size_t i = 0; i < runtime_threads; ++i) threads.emplace_back([this] { io.run(); });
  }

  // Must not be called from one of the runtime's own threads, which would then try to join itself.
  void stop() {
    keep_running.reset();
    io.stop();
    for (std::thread& t : threads) {
      // On a second stop the threads are already joined and are skipped.
      if (t.joinable()) t.join();
    }
    pool.stop();
    pool.join();
  }
};

Runtime::Runtime(std::size_t runtime_threads, std::size_t blocking_threads)
    : impl_(std::make_unique<Impl>(runtime_threads == 0 ? 1 : runtime_threads,
                                   blocking_threads == 0 ? 1 : blocking_threads)) {}

void Runtime::stop() { impl_->stop(); }

Runtime::~Runtime() { stop(); }

void Runtime::spawn(std::function<void()> task) { asio::post(impl_->io, std::move(task)); }

void Runtime::spawn_blocking(std::function<void()> job) { asio::post(impl_->pool, std::move(job)); }

asio::io_context& Runtime::io() { return impl_->io; }

asio::thread_pool& Runtime::blocking_pool() { return impl_->pool; }

}  // namespace wenlo::commands
