// The session-change signal: a raise is never lost, whether it comes while
// a wait is pending, between waits, or just as a wait is given up (a wait
// raced against another operation that won).
#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>

#include "online/client/sync_engine.hpp"

namespace wenlo::online::test {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

asio::awaitable<void> at_once() { co_await asio::post(asio::use_awaitable); }

// A wait started on `io`, its completion noted in `done`, cancellable through `cancel`.
void spawn_wait(asio::io_context& io, SessionSignal& signal, asio::cancellation_signal& cancel, bool& done) {
  asio::co_spawn(io, signal.wait(), asio::bind_cancellation_slot(cancel.slot(), [&done](std::exception_ptr) {
                   done = true;
                 }));
}

TEST(SessionSignalTest, ARaiseWhileNobodyWaitsIsKeptOnce) {
  asio::io_context io;
  SessionSignal signal(io.get_executor());
  EXPECT_FALSE(signal.take());
  signal.raise();
  signal.raise();
  EXPECT_TRUE(signal.take());
  EXPECT_FALSE(signal.take());
}

TEST(SessionSignalTest, ARaiseWakesThePendingWait) {
  asio::io_context io;
  SessionSignal signal(io.get_executor());
  asio::cancellation_signal cancel;
  bool done = false;
  spawn_wait(io, signal, cancel, done);
  io.poll();
  ASSERT_FALSE(done);
  signal.raise();
  io.poll();
  EXPECT_TRUE(done);
  // Taken by the wait: nothing left over.
  EXPECT_FALSE(signal.take());
}

// The channel's own case: a pause raced against the signal, the pause
// first; the raise that follows must reach the next wait.
TEST(SessionSignalTest, ARaiseAfterAWaitThatLostItsRaceIsKept) {
  asio::io_context io;
  SessionSignal signal(io.get_executor());
  bool raced = false;
  asio::co_spawn(io, at_once() || signal.wait(), [&raced](std::exception_ptr, auto) { raced = true; });
  io.run();
  ASSERT_TRUE(raced);
  signal.raise();
  EXPECT_TRUE(signal.take());
}

// A wait given up (cancelled) just before a raise: whether the wait has
// ended by then or not, the raise is kept for the next wait instead of
// going with the one given up.
TEST(SessionSignalTest, ARaiseMeetingAWaitBeingGivenUpIsKept) {
  for (bool ended_first : {false, true}) {
    SCOPED_TRACE(ended_first ? "the wait ended, then raised" : "raised before the wait ran again");
    asio::io_context io;
    SessionSignal signal(io.get_executor());
    asio::cancellation_signal cancel;
    bool done = false;
    spawn_wait(io, signal, cancel, done);
    io.poll();
    ASSERT_FALSE(done);
    cancel.emit(asio::cancellation_type::terminal);
    if (ended_first) {
      io.restart();
      io.poll();
      ASSERT_TRUE(done);
    }
    signal.raise();
    io.restart();
    io.poll();
    EXPECT_TRUE(done);
    EXPECT_TRUE(signal.take());
  }
}

}  // namespace
}  // namespace wenlo::online::test
