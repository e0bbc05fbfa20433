// A server session on a fresh database file, with the world of mcp_world.hpp
// when a test asks for it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "core/store/store.hpp"
#include "core/store/temp_dir.hpp"
#include "core/store/test_store.hpp"
#include "mcp/server.hpp"
#include "mcp_world.hpp"

namespace wenlo::test {

class McpFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = wenlo::test::open_test_store(dir_.file("wenlo.db"));
    ASSERT_TRUE(s) << s.error().display();
    store_.emplace(s->with_via("assistant"));
    session_.emplace(*store_);
  }
  Store& store() { return *store_; }
  mcp::McpSession& session() { return *session_; }
  McpWorld& world() {
    if (!world_) world_ = build_mcp_world(*store_);
    return *world_;
  }

  // Everything the server writes for these input lines.
  std::string exchange(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    mcp::serve(*session_, in, out);
    return out.str();
  }

  public:
  struct Said {
    bool failed;
    std::string text;  // the first block's text
  };
  // One tool call through the envelope; only its first block is looked at.
  Said call(const std::string& tool, const std::string& arguments_json = "{}") {
    auto args = json::Value::parse(arguments_json);
    auto blocks = mcp::call_tool(*session_, tool, args);
    if (!blocks) return {true, blocks.error()};
    return {false, (*blocks)[0]["text"].get<std::string>()};
  }
  std::string answer(const std::string& tool, const std::string& arguments_json = "{}") {
    auto said = call(tool, arguments_json);
    EXPECT_FALSE(said.failed) << tool << " " << arguments_json << ": " << said.text;
    return said.text;
  }
  std::string refusal(const std::string& tool, const std::string& arguments_json = "{}") {
    auto said = call(tool, arguments_json);
    EXPECT_TRUE(said.failed) << tool << " " << arguments_json << ": " << said.text;
    return said.text;
  }

  protected:
  TempDir dir_;
  std::optional<Store> store_;
  std::optional<mcp::McpSession> session_;
  std::optional<McpWorld> world_;
};

}  // namespace wenlo::test
