/*
 * Queues at most one answer per row, opens a save dialog and checks whether its callback ran and
 * with which kind and path.
 */
#include "webhost/virtual_dialogs.hpp"

#include <gtest/gtest.h>

namespace wenlo::webhost {
namespace {

using commands::DialogAnswer;

TEST(VirtualDialogs, AnswerWhatTheTestQueuedInOrder) {
  struct Case {
    std::optional<std::string> queued;  // none: nothing queued for this dialog
    std::optional<DialogAnswer::Kind> kind;  // none: the dialog ends unanswered
    std::string path;
  };
  const Case cases[] = {
      {"/tmp/a.plm", DialogAnswer::Kind::Chosen, "/tmp/a.plm"},
      {std::nullopt, DialogAnswer::Kind::Cancelled, ""},
      {"", DialogAnswer::Kind::Cancelled, ""},
      {"cancel", DialogAnswer::Kind::Cancelled, ""},
      {"sftp://host/a.plm", DialogAnswer::Kind::NotLocal, "sftp://host/a.plm"},
      {"lost", std::nullopt, ""},
  };
  // Shared by the rows: a dialog that left its answer queued would hand it to the next one.
  TestHooks hooks;
  VirtualDialogs dialogs(hooks);
  for (const Case& c : cases) {
    if (c.queued) hooks.answer_next_dialog(*c.queued);
    std::optional<DialogAnswer> got;
    // The result is read right after this call, so the callback must run before save_file returns.
    dialogs.save_file("x.txt", [&](DialogAnswer a) { got = std::move(a); });
    ASSERT_EQ(got.has_value(), c.kind.has_value()) << c.queued.value_or("(nothing)");
    // The "lost" row stops here, as its callback never ran.
    if (!got) continue;
    EXPECT_EQ(got->kind, *c.kind) << c.queued.value_or("(nothing)");
    EXPECT_EQ(got->path, c.path);
  }
}

}  // namespace
}  // namespace wenlo::webhost
