/*
 * Sends a page error with line breaks and a control character through the command host, then reads
 * the captured log to check that it became a single escaped line and that the call nudged nothing.
 */
#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "core/log/log_capture.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

class FrontendLogCommandsTest : public test::HostFixture {
 protected:
  void SetUp() override { start(all_commands()); }
};

// Whatever the page sends, the log gets one event on one line.
TEST_F(FrontendLogCommandsTest, OneEscapedLinePerError) {
  wenlo::test::LogCapture captured;
  const auto a = call("log_js_error", R"({"context":"board\nview","message":"TypeError: x\r\n  at y\u0007"})");
  EXPECT_EQ(a.text, "null");
  std::vector<std::string> errors;
  for (const auto& line : captured.lines()) {
    if (line.find("frontend error") != std::string::npos) errors.push_back(line);
  }
  ASSERT_EQ(errors.size(), 1u) << captured.text();
  EXPECT_NE(errors[0].find(R"(ERROR wenlo_app_lib::commands: )"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(R"(frontend error context="board\nview" message="TypeError: x\r\n  at y\u{7}")"),
            std::string::npos)
      << errors[0];
  EXPECT_EQ(nudges(), 0u);
}

}  // namespace
}  // namespace wenlo::commands
