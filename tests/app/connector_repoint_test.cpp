// The start-up re-point as the desktop program runs it: what it tells the
// windows, and when it keeps quiet.
#include <gtest/gtest.h>

#include "app/connector_repoint.hpp"
#include "core/integrations/home_fixture.hpp"

namespace wenlo::app {
namespace {

// Given relative to the test's home, like the other names passed to put and text_of.
constexpr const char* kDesktopConfig = ".config/Claude/claude_desktop_config.json";

class ConnectorRepoint : public integrations::test::HomeFixture {
 protected:
  // The path of the connector in this copy. The third row writes it in beforehand to stand for an
  // up-to-date entry, and the last row looks for it after the re-point.
  std::string server() const { return (home() / "bin/wenlo-mcp").string(); }
  // Joins the command into the JSON without escaping, so it must hold no quote or backslash.
  std::string entry_naming(const std::string& command) const {
    return R"({"mcpServers":{"wenlo":{"command":")" + command + R"("}}})";
  }
};

TEST_F(ConnectorRepoint, TellsOnlyWhenAnInstalledBuildChangedAnEntry) {
  struct Case {
    const char* name;
    bool installed;
    bool own_path_known;
    bool entry_is_ours;
    bool told;
  };
  const Case cases[] = {
      {"a development build changes nothing", false, true, false, false},
      {"an unknown own path changes nothing", true, false, false, false},
      {"an entry already naming this copy", true, true, true, false},
      {"a stale entry is re-pointed and told", true, true, false, true},
  };
  // The rows share one home, so each writes the file afresh; otherwise the entry left by the row
  // before would decide the result.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("bin/wenlo-mcp", "");
    const std::string before = entry_naming(c.entry_is_ours ? server() : "/old/wenlo-mcp");
    put(kDesktopConfig, before);
    auto place = this->place();
    // Without its own path the task has nothing to point an entry at, even in an installed build.
    if (!c.own_path_known) place.exe.reset();

    auto payload = repoint_connectors_task(place, c.installed);
    if (!c.told) {
      EXPECT_FALSE(payload) << *payload;
      // In the first two rows the entry is stale and must still stay as it was, byte for byte.
      EXPECT_EQ(text_of(kDesktopConfig), before);
      continue;
    }
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload,
              R"([{"name":"Claude Desktop","was":"/old/wenlo-mcp","restart":"Quit Claude Desktop completely and open it again."}])");
    EXPECT_NE(text_of(kDesktopConfig).find(server()), std::string::npos) << text_of(kDesktopConfig);
    // The first run rewrote the file, so the same place now finds its own path there, as in the
    // third row.
    EXPECT_FALSE(repoint_connectors_task(place, c.installed)) << "a second start has nothing to tell";
  }
}

}  // namespace
}  // namespace wenlo::app
