// The notes program's command table through the real frame: only its own
// names, exactly; its two window commands' argument rules.
#include <gtest/gtest.h>

#include <mutex>

#include "commands/dispatcher.hpp"
#include "commands/host.hpp"
#include "commands/sticky_program.hpp"
#include "commands/sticky_windows.hpp"
#include "core/store/temp_dir.hpp"
#include "core/store/test_store.hpp"

namespace wenlo::stickies {
namespace {

// Stands in for the real windows. Dismissals and closes are recorded as text steps in call order;
// opening succeeds without a trace and no frames are reported, so a test sees just the two
// commands it is about.
class CountedWindows : public commands::StickyWindows {
 public:
  std::expected<void, std::string> open_sticky_window(const Sticky&) override { return {}; }
  void dismiss_stickies_if_unfocused() override { record("dismiss"); }
  void close_sticky_by_label(std::string_view label) override { record("close " + std::string(label)); }
  std::vector<StickyGeometry> visible_sticky_frames() override { return {}; }
  // Hands over the steps and leaves the list empty, so each call reports what happened since the
  // previous one. The lock is shared with record(), which lets a command run on another thread
  // than the test's.
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex_);
    return std::exchange(steps_, {});
  }

 private:
  void record(std::string step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }
  std::mutex mutex_;
  std::vector<std::string> steps_;
};

class NotesCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion here leaves host_ null, but gtest then skips the test body, so the tests
    // use host_ without checking it.
    auto store = wenlo::test::open_test_store(dir_.file("wenlo.db"));
    ASSERT_TRUE(store) << store.error().display();
    auto registry = commands::sticky_program_registry();
    ASSERT_TRUE(registry) << registry.error().display();
    host_ = std::make_unique<commands::CommandHost>(std::move(*registry), std::move(*store), Clock{}, 1, 1, &windows_);
  }
  // Members are destroyed in reverse order: the host goes first, while the windows it points to
  // and the directory holding its store still exist. Keep host_ last.
  wenlo::test::TempDir dir_;
  CountedWindows windows_;
  std::unique_ptr<commands::CommandHost> host_;
};

TEST_F(NotesCommandsTest, NamesOutsideTheTableAreNotFound) {
  // Matching is exact: another case, a trailing blank, and the desktop's
  // commands the notes do not serve all fall through to the shell's refusal.
  for (const char* name : {"Close_sticky_window", "close_sticky_window ", "list_issues", "new_sticky", ""}) {
    EXPECT_FALSE(host_->call(name, R"({"label":"sticky"})")) << '"' << name << '"';
    EXPECT_EQ(commands::command_not_found_text(name), "Command " + std::string(name) + " not found");
  }
  // The arguments carried a valid label, so a name matched too loosely, such as the one with a
  // trailing blank, would have left a "close sticky" step here.
  EXPECT_TRUE(windows_.taken().empty());
}

TEST_F(NotesCommandsTest, WindowCommandsReadOnlyWhatTheyNeed) {
  struct Case {
    const char* command;
    const char* args;
    commands::Answer::Kind kind;
    const char* answer;
    std::vector<std::string> steps;
  };
  // A null answer means the kind alone is compared, not the wording. A missing label and a numeric
  // one are both refused before any window is touched, while sticky_focus_lost ignores whatever
  // arguments it gets.
  const Case cases[] = {
      {"close_sticky_window", "{}", commands::Answer::Kind::ShellText,
       "invalid args `label` for command `close_sticky_window`: command close_sticky_window missing required key label",
       {}},
      {"close_sticky_window", R"({"label":7})", commands::Answer::Kind::ShellText, nullptr, {}},
      {"close_sticky_window", R"({"label":"sticky-41"})", commands::Answer::Kind::Value, "null", {"close sticky-41"}},
      {"sticky_focus_lost", "{}", commands::Answer::Kind::Value, "null", {"dismiss"}},
      {"sticky_focus_lost", R"({"label":"main","told":3,"x":[1,{}]})", commands::Answer::Kind::Value, "null",
       {"dismiss"}},
  };
  for (const Case& c : cases) {
    auto answer = host_->call(c.command, c.args);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_EQ(answer->kind, c.kind) << c.command << " " << c.args << ": " << answer->text;
    if (c.answer) {
      EXPECT_EQ(answer->text, c.answer) << c.command << " " << c.args;
    }
    // Taking the steps also clears them for the next row, so a refused command must show an empty
    // list of its own.
    EXPECT_EQ(windows_.taken(), c.steps) << c.command << " " << c.args;
  }
}

TEST_F(NotesCommandsTest, PicturesAndPageFailuresAreServed) {
  // A note id that does not exist answers with an empty list, not a refusal.
  auto pictures = host_->call("note_images", R"({"stickyId":"nope"})");
  ASSERT_TRUE(pictures);
  EXPECT_EQ(pictures->text, "[]");
  auto logged = host_->call("log_js_error", R"({"context":"sticky","message":"boom"})");
  ASSERT_TRUE(logged);
  EXPECT_EQ(logged->text, "null");
}

}  // namespace
}  // namespace wenlo::stickies
