// Objects handed between the GTK thread and the command workers end on the
// GTK thread, whichever side lets go of them last.
#include "app/shell/gtk_thread.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace wenlo::app {
namespace {

struct EndsOn {
  std::thread::id* ended;
  ~EndsOn() { *ended = std::this_thread::get_id(); }
};

class GtkOwnedTest : public ::testing::Test {
 protected:
  // This thread stands for the GTK thread: it owns the main context.
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
  void TearDown() override {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_context_release(g_main_context_default());
  }
};

TEST_F(GtkOwnedTest, TheLastHandleDroppedByAWorkerEndsTheObjectOnTheLoop) {
  std::thread::id ended;
  auto held = make_gtk_owned<EndsOn>(&ended);
  std::thread worker([handle = std::move(held)]() mutable { handle.reset(); });
  worker.join();
  // Not on the worker: it waits for the loop.
  EXPECT_EQ(ended, std::thread::id());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(ended, std::this_thread::get_id());
}

TEST_F(GtkOwnedTest, TheLastHandleDroppedOnTheLoopEndsTheObjectAtOnce) {
  std::thread::id ended;
  auto held = make_gtk_owned<EndsOn>(&ended);
  auto copy = held;
  std::thread worker([handle = std::move(copy)]() mutable { handle.reset(); });
  worker.join();
  held.reset();
  EXPECT_EQ(ended, std::this_thread::get_id());
}

}  // namespace
}  // namespace wenlo::app
