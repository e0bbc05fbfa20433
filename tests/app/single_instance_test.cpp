/*
 * Checks that one copy of the program holds the claim on a set of paths and that a later one can
 * ask it forward over a Unix socket. A claim that finds the place taken succeeds with an empty
 * value, which is distinct from a failed claim. The holder answers one peer per serve_one call, so
 * the tests either run it on another thread or queue the request before calling it.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <future>
#include <thread>

#include "app/single_instance.hpp"
#include "core/store/temp_dir.hpp"

namespace wenlo::app {
namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in order of
  // declaration.
  InstancePaths paths_ = instance_paths(dir_.file(""));
};

TEST_F(SingleInstanceTest, SecondClaimFindsTheFirstAndAsksItForward) {
  auto first = SingleInstance::claim(paths_);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->has_value());

  auto second = SingleInstance::claim(paths_);
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(second->has_value());

  // The asker waits for a reply, so the holder has to serve on a second thread; on one thread
  // neither call could finish the exchange.
  auto served = std::async(std::launch::async, [&] { return (*first)->serve_one(); });
  auto asked = ask_running_copy(paths_, 1s);
  EXPECT_TRUE(asked) << asked.error();
  EXPECT_TRUE(served.get());
}

TEST_F(SingleInstanceTest, ALockLeftByADeadCopyIsTakenOver) {
  { ASSERT_TRUE(SingleInstance::claim(paths_).value().has_value()); }
  // The socket file of the copy that went is still there; the next start
  // must not trip over it.
  ASSERT_TRUE(std::filesystem::exists(paths_.socket));
  // The block above has already destroyed the first claim, so what is left is its socket file and
  // not a live holder.
  auto again = SingleInstance::claim(paths_);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->has_value());
}

TEST_F(SingleInstanceTest, NobodyListeningIsAFailureOnceThePatienceRunsOut) {
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(ask_running_copy(paths_, 200ms));
  // The lower bound shows that the asker keeps trying for the whole 200 ms and does not give up at
  // the first refused connection.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
}

TEST_F(SingleInstanceTest, ARequestOtherThanFocusIsHungUpOn) {
  auto first = SingleInstance::claim(paths_).value();
  ASSERT_TRUE(first);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, paths_.socket.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::write(fd, "quit\n", 5), 5);
  // This works on one thread because the system queues the connection and its bytes until
  // serve_one accepts them.
  EXPECT_FALSE(first->serve_one());
  char reply[4];
  // A read of zero is end of stream: the holder closed the connection without a word of reply.
  EXPECT_EQ(::read(fd, reply, sizeof reply), 0);
  ::close(fd);
}

TEST_F(SingleInstanceTest, APeerThatSaysNothingDoesNotHoldUpTheWindow) {
  auto first = SingleInstance::claim(paths_).value();
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, paths_.socket.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  auto started = std::chrono::steady_clock::now();
  // The peer keeps its end open, so no end of stream can release this call; it has to give up by
  // its own time limit.
  EXPECT_FALSE(first->serve_one());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  ::close(fd);
}

}  // namespace
}  // namespace wenlo::app
