// What crosses the bridge: the envelope of each kind of answer, the script
// that delivers an event, and the addresses a window accepts.
#include <gtest/gtest.h>

#include "app/event_script.hpp"
#include "app/page_rules.hpp"
#include "commands/command.hpp"
#include "commands/dispatcher.hpp"
#include "core/json/value_tree.hpp"
#include "core/messages/command_error.hpp"

namespace wenlo::app {
namespace {

using commands::Answer;

// A value goes into the envelope as JSON, unquoted, while shell text becomes a JSON string: the
// quotes and the line break in the last case come out escaped.
TEST(Envelope, EachAnswerKind) {
  struct Case {
    Answer answer;
    const char* expected;
  } cases[] = {
      {Answer::value(R"({"a":[1,2]})"), R"({"ok":true,"value":{"a":[1,2]}})"},
      {Answer::value("null"), R"({"ok":true,"value":null})"},
      {Answer::shell_text(commands::command_not_found_text("nope")), R"({"ok":false,"error":"Command nope not found"})"},
      {Answer::shell_text("say \"hi\"\n"), R"({"ok":false,"error":"say \"hi\"\n"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.answer.envelope(), c.expected);
}

// A command error is an object with a code and a message, where shell text is a plain string.
// Parsing the envelope keeps the test independent of the order of the keys.
TEST(Envelope, CommandErrorTravelsAsItsRecord) {
  auto envelope = json::parse(Answer::error(CommandError{CommandErrorCode::Internal, "disk full"}).envelope());
  ASSERT_TRUE(envelope);
  EXPECT_EQ((*envelope)["ok"], false);
  EXPECT_EQ((*envelope)["error"]["code"], "internal");
  EXPECT_EQ((*envelope)["error"]["message"], "disk full");
}

// The third name tries to close the call and start its own, and has to stay inside the string
// through its escaped quotes. The fourth payload is not valid JSON, so null is delivered in its
// place.
TEST(EventScript, NamesAndPayloadsAreDataOnly) {
  struct Case {
    const char* event;
    const char* payload;
    const char* expected_args;
  } cases[] = {
      {"store-changed", "null", R"(("store-changed", null))"},
      {"sync-status", R"({"state":"idle"})", R"(("sync-status", {"state":"idle"}))"},
      {R"(x"); alert(1); (")", "null", R"(("x\"); alert(1); (\"", null))"},
      {"e", "1); alert(1", R"(("e", null))"},
      {"e", "\"line\xE2\x80\xA8para\xE2\x80\xA9\"", R"(("e", "line\u2028para\u2029"))"},
      {"a\xE2\x80\xA8z", "[\"</script>\"]", R"(("a\u2028z", ["</script>"]))"},
  };
  // The script tests for the receiver before calling it, so a page that has not defined one
  // ignores the event without an error.
  const std::string receiver = "window." + std::string(kEventReceiver);
  for (const auto& c : cases) {
    std::string script = event_script(c.event, c.payload);
    EXPECT_EQ(script, receiver + " && " + receiver + c.expected_args + ";") << c.event;
    // Older JavaScript engines take raw U+2028 and U+2029 as line ends even inside a string, which
    // would break the script; they may appear only as escapes.
    EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(script.find("\xE2\x80\xA9"), std::string::npos);
  }
}

// The two answers are separate, and an address may get neither: file, javascript and about
// addresses are no page and do not go to the desktop either. The host must match as a whole, so
// "application" and "app.evil" fail although they begin with "app". The scheme's case does not
// matter, as "HTTP" shows, but a bare "https:" with nothing behind it is refused.
TEST(PageRules, OnlyTheFrontEndIsAPage) {
  struct Case {
    const char* uri;
    bool app_page;
    bool desktop;
  } cases[] = {
      {"wenlo://app/index.html", true, false},
      {"wenlo://app/sticky.html?id=3", true, false},
      {"wenlo://application/index.html", false, false},
      {"wenlo://app.evil/index.html", false, false},
      {"https://example.com/", false, true},
      {"HTTP://example.com/", false, true},
      {"mailto:someone@example.com", false, true},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"https:", false, false},
      {"about:blank", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_app_page(c.uri), c.app_page) << c.uri;
    EXPECT_EQ(opens_with_desktop(c.uri), c.desktop) << c.uri;
  }
}

}  // namespace
}  // namespace wenlo::app
