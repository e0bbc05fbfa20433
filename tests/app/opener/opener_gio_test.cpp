// The opener hands a file to the default application GIO finds for it: a
// handler of our own, installed in a data folder of the test, records what
// it was given. Runs in a child process, since GIO reads its folders once.
#include "app/shell/opener_gio.hpp"

#include <gio/gio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

namespace wenlo::app {
namespace {

namespace fs = std::filesystem;

class GioOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wenlo-opener-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    fs::create_directories(dir_ / "data/applications");
    fs::create_directories(dir_ / "config");
    std::ofstream(dir_ / "data/applications/wenlo-test-handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nMimeType=application/octet-stream;text/plain;\n"
        << "Exec=/bin/sh -c 'printf %s \"$1\" > \"$0\"' " << (dir_ / "opened").string() << " %f\n";
    std::ofstream(dir_ / "config/mimeapps.list")
        << "[Default Applications]\napplication/octet-stream=wenlo-test-handler.desktop\n"
        << "text/plain=wenlo-test-handler.desktop\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Opens `path` in a child with GIO pointed at the test's folders; its exit
  // status says whether open_path answered as `should_open` says.
  int open_in_child(const std::string& path, bool should_open) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
      ::setenv("XDG_DATA_DIRS", (dir_ / "none").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
      ::setenv("XDG_CONFIG_DIRS", (dir_ / "none").c_str(), 1);
      ::setenv("GIO_USE_VFS", "local", 1);
      GMainContext* context = g_main_context_default();
      g_main_context_acquire(context);
      GioOpener opener;
      // Asked from another thread, answered by this one's loop.
      auto answer = std::async(std::launch::async, [&] { return opener.open_path(path); });
      while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        g_main_context_iteration(context, FALSE);
      const auto opened = answer.get();
      ::_exit(opened.has_value() == should_open ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  std::string opened() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(dir_ / "opened") && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(dir_ / "opened");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

TEST_F(GioOpenerTest, HandsTheFileToTheDefaultApplication) {
  const std::string note = (dir_ / "my plan.plm").string();
  std::ofstream(note) << "{}";
  ASSERT_EQ(open_in_child(note, true), 0);
  EXPECT_EQ(opened(), note) << "the path reaches the handler whole, spaces and all";
}

TEST_F(GioOpenerTest, NoApplicationAnswersTheSystemsWords) {
  fs::remove(dir_ / "config/mimeapps.list");
  fs::remove(dir_ / "data/applications/wenlo-test-handler.desktop");
  const std::string note = (dir_ / "plan.plm").string();
  std::ofstream(note) << "{}";
  EXPECT_EQ(open_in_child(note, false), 0);
}

}  // namespace
}  // namespace wenlo::app
