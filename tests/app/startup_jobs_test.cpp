// The jobs the desktop program starts beside its window: the store watcher,
// the recurrence sweep and the notes program.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "app/companion.hpp"
#include "app/store_watch.hpp"
#include "core/log/log_capture.hpp"
#include "core/store/settings.hpp"
#include "core/store/temp_dir.hpp"

namespace wenlo::app {
namespace {

using namespace std::chrono_literals;

class StoreWatchTest : public ::testing::Test {
 protected:
  // Each call opens another connection to the same file, which lets one test play both this
  // process and a foreign one.
  Store open() { return open_store_file(dir_.file("wenlo.db")).value(); }
  static void commit(const Store& store, const char* value) {
    // In a helper, ASSERT leaves the helper and not the test that called it.
    ASSERT_TRUE(wenlo::write_setting(store, "watch_probe", value));
  }
  test::TempDir dir_;
};

TEST_F(StoreWatchTest, OnlyCommitsOfOtherConnectionsCount) {
  Store ours = open();
  Store theirs = open();
  // The watch has to probe through the connection whose own commits should not count, here ours.
  StoreWatch watch(ours);
  EXPECT_FALSE(watch.changed()) << "the first probe sets the baseline";
  EXPECT_FALSE(watch.changed());
  commit(ours, "1");
  EXPECT_FALSE(watch.changed()) << "our own commit";
  commit(theirs, "2");
  commit(theirs, "3");
  // A probe answers whether something changed and not how often: commits 2 and 3 together give one
  // true, and the next probe gives false.
  EXPECT_TRUE(watch.changed()) << "two commits between probes";
  EXPECT_FALSE(watch.changed()) << "reported once";
}

TEST_F(StoreWatchTest, WatcherTellsOfAnotherProcessCommitOnce) {
  Store ours = open();
  Store theirs = open();
  commands::Runtime runtime(1, 1);
  std::atomic<int> told{0};
  // Declared after the runtime and the counter it uses, so it is destroyed before them.
  StoreWatcher watcher(runtime, ours, [&] { ++told; }, 5ms);
  watcher.start();
  // Ten periods of 5 ms, time for the first probe to set its baseline. A commit made before that
  // probe would become part of the baseline and not be told.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(told, 0) << "nothing happened yet";
  commit(theirs, "1");
  // A limit only for a watcher that never tells: a busy machine may delay it.
  for (int i = 0; i < 6000 && told == 0; ++i) std::this_thread::sleep_for(5ms);
  // Another ten periods, so that a second telling of the same commit would show up in the count.
  std::this_thread::sleep_for(50ms);
  // Stopped before the final count is read, so the watcher's work does not run on into the check.
  runtime.stop();
  EXPECT_EQ(told, 1);
}

TEST_F(StoreWatchTest, SweepWithNothingDueLogsNothing) {
  test::LogCapture captured;
  // The capture is already in place here, so a line logged by the sweep would be caught.
  sweep_recurrences(open());
  EXPECT_EQ(captured.text().find("recurr"), std::string::npos) << captured.text();
}

class NotesProgramTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(NotesProgramTest, MissingFileIsOneErrorLineAndTheStartGoesOn) {
  test::LogCapture captured;
  // The folder is empty, so the program is looked for and not found; the call must return normally
  // and not throw.
  start_notes_program(dir_.file(""));
  auto lines = captured.lines();
  ASSERT_EQ(lines.size(), 1u) << captured.text();
  EXPECT_NE(lines[0].find("ERROR"), std::string::npos);
  EXPECT_NE(lines[0].find("no notes process in this build \u2014 the hotkey will not work"), std::string::npos);
}

TEST_F(NotesProgramTest, StartedOnceWithNoArgumentsAndLeftRunning) {
  // A stand-in notes program that records how it was started.
  const auto marker = dir_.file("started");
  const auto program = dir_.file(kNotesProgram);
  {
    // The inner block closes the script before it is started, since Linux refuses to run a file
    // that is still open for writing.
    std::ofstream script(program);
    script << "#!/bin/sh\necho \"$#\" >> '" << marker << "'\n";
  }
  // A newly written file has no execute permission; without this the start would fail as in the
  // next test.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  test::LogCapture captured;
  start_notes_program(dir_.file(""));
  EXPECT_NE(captured.text().find("notes process started"), std::string::npos) << captured.text();
  // The program runs on its own after the call returns, so its mark is awaited for up to 200 × 10
  // ms, or 2 s.
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(10ms);
  std::ifstream written(marker);
  std::string args;
  std::getline(written, args);
  EXPECT_EQ(args, "0");
}

TEST_F(NotesProgramTest, AFileThatCannotRunIsLoggedAsAFailedStart) {
  // The file exists but is not executable, which sets this case apart from the missing file: the
  // start is tried and fails.
  std::ofstream(dir_.file(kNotesProgram)) << "not a program";
  test::LogCapture captured;
  start_notes_program(dir_.file(""));
  EXPECT_NE(captured.text().find("could not start the notes process"), std::string::npos) << captured.text();
}

}  // namespace
}  // namespace wenlo::app
