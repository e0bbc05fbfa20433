// The GTK dialogs driven as a user would: the chooser's own dialog found
// among the windows and answered. Needs a display (the test runs under
// Xvfb when it is installed); without one the dialog tests skip.
#include "app/shell/file_dialogs_gtk.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace wenlo::app {
namespace {

using commands::DialogAnswer;

struct GFreeText {
  void operator()(char* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFreeText>;

TEST(ChosenFile, ALocalFileAnswersItsPathARemoteOneItsUri) {
  GFile* local = g_file_new_for_path("/tmp/report.pdf");
  const auto a = answer_of_chosen_file(local);
  EXPECT_EQ(a.kind, DialogAnswer::Kind::Chosen);
  EXPECT_EQ(a.path, "/tmp/report.pdf");
  g_object_unref(local);

  // A location of a remote mount without a local path, as GVFS gives one.
  GFile* remote = g_file_new_for_uri("wenlo-remote://host/share/report.pdf");
  const auto r = answer_of_chosen_file(remote);
  EXPECT_EQ(r.kind, DialogAnswer::Kind::NotLocal);
  EXPECT_EQ(r.path, "wenlo-remote://host/share/report.pdf");
  g_object_unref(remote);
}

// True for a file, which it releases.
bool GFile_is(GFile* file) {
  if (!file) return false;
  g_object_unref(file);
  return true;
}

class GtkDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { has_display_ = gtk_init_check(nullptr, nullptr); }
  void SetUp() override {
    if (!has_display_) GTEST_SKIP() << "no display";
    std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-dialogs-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Runs the main loop until a chooser dialog is shown; none after 10 s.
  GtkFileChooser* shown_chooser() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      while (gtk_events_pending()) gtk_main_iteration();
      GList* windows = gtk_window_list_toplevels();
      GtkFileChooser* found = nullptr;
      for (GList* w = windows; w; w = w->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
          found = GTK_FILE_CHOOSER(w->data);
      }
      g_list_free(windows);
      if (found) return found;
      g_usleep(10'000);
    }
    return nullptr;
  }
  void run_until(const std::optional<DialogAnswer>& answer) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answer && std::chrono::steady_clock::now() < until) gtk_main_iteration_do(FALSE);
  }

  static inline bool has_display_ = false;
  std::filesystem::path dir_;
  GtkFileDialogs dialogs_;
};

TEST_F(GtkDialogsTest, SaveSuggestsTheNameAndAnswersTheChosenPath) {
  std::optional<DialogAnswer> answer;
  dialogs_.save_file("report.pdf", [&](DialogAnswer a) { answer = std::move(a); });
  GtkFileChooser* chooser = shown_chooser();
  ASSERT_NE(chooser, nullptr);
  GText name(gtk_file_chooser_get_current_name(chooser));
  EXPECT_STREQ(name.get(), "report.pdf");
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
  gtk_file_chooser_set_current_folder(chooser, dir_.c_str());
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  run_until(answer);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, DialogAnswer::Kind::Chosen);
  EXPECT_EQ(answer->path, (dir_ / "report.pdf").string());
}

TEST_F(GtkDialogsTest, OpenFiltersByExtensionAndCancelAnswersCancelled) {
  std::optional<DialogAnswer> answer;
  dialogs_.open_file(commands::FileFilter{"Pellam note", {"plm"}}, [&](DialogAnswer a) { answer = std::move(a); });
  GtkFileChooser* chooser = shown_chooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
  GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
  ASSERT_NE(filter, nullptr);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Pellam note");
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  run_until(answer);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, DialogAnswer::Kind::Cancelled);
}

TEST_F(GtkDialogsTest, FolderPickerAnswersTheFolderFromAnotherThread) {
  std::optional<DialogAnswer> answer;
  // Commands ask from the runtime's threads; the dialog still opens on this one.
  std::thread asker([&] { dialogs_.pick_folder([&](DialogAnswer a) { answer = std::move(a); }); });
  asker.join();
  GtkFileChooser* chooser = shown_chooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  // With no folder selected inside it, the chooser answers the folder it shows.
  gtk_file_chooser_set_current_folder(chooser, dir_.c_str());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!GFile_is(gtk_file_chooser_get_file(chooser))) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the chooser never showed the folder";
    gtk_main_iteration_do(FALSE);
  }
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  run_until(answer);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, DialogAnswer::Kind::Chosen);
  EXPECT_EQ(answer->path, dir_.string());
}

}  // namespace
}  // namespace wenlo::app
