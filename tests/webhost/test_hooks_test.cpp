// The test host's scripted behaviour: armed failures and delays take effect
// once, for the named command only.
#include "webhost/test_hooks.hpp"

#include <gtest/gtest.h>

namespace wenlo::webhost {
namespace {

TEST(TestHooks, ArmedFailuresAndDelaysHitTheNextCallOfThatCommandOnly) {
  TestHooks hooks;
  hooks.fail_next("bootstrap", commands::Answer::shell_text("no"));
  hooks.delay_next("list_teams", std::chrono::milliseconds(300));
  // A call of another command leaves both armed entries in place.
  EXPECT_FALSE(hooks.take("get_setting", "{}").failure);
  auto first = hooks.take("bootstrap", "{}");
  // ASSERT, because the next line dereferences the failure.
  ASSERT_TRUE(first.failure);
  EXPECT_EQ(first.failure->json(), "\"no\"");
  EXPECT_FALSE(hooks.take("bootstrap", "{}").failure);
  EXPECT_EQ(hooks.take("list_teams", "{\"workspaceId\":\"w\"}").delay, std::chrono::milliseconds(300));
  EXPECT_EQ(hooks.take("list_teams", "{}").delay, std::chrono::milliseconds(0));
  // take() logs a call even when it hands back a failure, so bootstrap appears twice. Arguments
  // appear as JSON objects, not as quoted strings.
  EXPECT_EQ(hooks.calls_json(),
            R"([{"command":"get_setting","args":{}},{"command":"bootstrap","args":{}},{"command":"bootstrap","args":{}},)"
            R"({"command":"list_teams","args":{"workspaceId":"w"}},{"command":"list_teams","args":{}}])");
  hooks.reset();
  EXPECT_EQ(hooks.calls_json(), "[]");
}

TEST(TestHooks, DialogAnswersAreTakenInOrderAndNoneIsACancel) {
  TestHooks hooks;
  hooks.answer_next_dialog("/tmp/a.plm");
  hooks.answer_next_dialog(std::nullopt);
  EXPECT_EQ(hooks.take_dialog_answer(), std::optional<std::string>("/tmp/a.plm"));
  // The queued nullopt and the empty queue give the same result, so a caller cannot tell a
  // scripted cancel from a missing answer.
  EXPECT_EQ(hooks.take_dialog_answer(), std::nullopt);
  EXPECT_EQ(hooks.take_dialog_answer(), std::nullopt);
}

}  // namespace
}  // namespace wenlo::webhost
