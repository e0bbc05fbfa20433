// The catalogue assistants read before they act: its shape and its texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json/value_tree.hpp"
#include "mcp/catalogue.hpp"

namespace wenlo::mcp {
namespace {

// Checks the tool catalogue in two forms: as a tree, where a table of names and arguments is
// compared with it position by position, and as written JSON, where chosen fragments fix the exact
// wording. Both tests build the catalogue afresh and share no state. Keys are compared as ordered
// lists, not as sets, so moving a tool, an argument or a schema member is a failure even when
// nothing is added or lost.
std::vector<std::string> keys_of(const json::Value& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

struct ToolShape {
  const char* name;
  // Names in the order of the keys under `properties`. The argument types are not part of this
  // table.
  std::vector<std::string> arguments;
  std::vector<std::string> required;  // empty: no `required` member
};

TEST(McpCatalogue, ListsTheEighteenToolsInOrderWithTheirArguments) {
  const std::vector<ToolShape> shapes = {
      {"search_work", {"query", "project", "limit"}, {"query"}},
      {"list_work", {"project", "include_done"}, {}},
      {"get_task", {"reference"}, {"reference"}},
      {"list_notes", {"limit"}, {}},
      {"read_note", {"note", "images"}, {"note"}},
      {"list_projects", {}, {}},
      {"create_project", {"name"}, {"name"}},
      {"create_goal", {"name"}, {"name"}},
      {"add_to_goal", {"goal", "project"}, {"goal", "project"}},
      {"file_task_in_project", {"reference", "project"}, {"reference"}},
      {"branch_for_task", {"reference"}, {"reference"}},
      {"create_task", {"title", "description", "project", "priority", "cycle"}, {"title"}},
      {"comment_on_task", {"reference", "body"}, {"reference", "body"}},
      {"move_task", {"reference", "column"}, {"reference", "column"}},
      {"project_context", {"project"}, {"project"}},
      {"workspace_overview", {}, {}},
      {"list_workspaces", {}, {}},
      {"switch_workspace", {"workspace", "follow_app"}, {}},
  };
  json::Value tools = tool_catalogue();
  // Stops the test on a size mismatch, because the loop below indexes `tools` up to the table's
  // size.
  ASSERT_EQ(tools.size(), shapes.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const json::Value& tool = tools[i];
    SCOPED_TRACE(shapes[i].name);
    EXPECT_EQ(keys_of(tool), (std::vector<std::string>{"name", "description", "inputSchema"}));
    EXPECT_EQ(tool["name"], shapes[i].name);
    const json::Value& schema = tool["inputSchema"];
    EXPECT_EQ(schema["type"], "object");
    EXPECT_TRUE(schema["properties"].is_object());
    EXPECT_EQ(keys_of(schema["properties"]), shapes[i].arguments);
    // A tool with nothing mandatory must leave `required` out. list_work therefore has two schema
    // keys, while get_task has three and `required` holds `reference`.
    if (shapes[i].required.empty()) {
      EXPECT_EQ(keys_of(schema), (std::vector<std::string>{"type", "properties"}));
    } else {
      EXPECT_EQ(keys_of(schema), (std::vector<std::string>{"type", "properties", "required"}));
      EXPECT_EQ(schema["required"].get<std::vector<std::string>>(), shapes[i].required);
    }
  }
}

TEST(McpCatalogue, TextsComeOutByteForByte) {
  std::string text = json::write(tool_catalogue());
  std::size_t dashes = 0;
  for (std::size_t at = text.find("\u2014"); at != std::string::npos; at = text.find("\u2014", at + 1)) ++dashes;
  EXPECT_EQ(dashes, 13u);
  // In the raw string the backslashes are real characters, so this matches the quotes in their
  // escaped JSON form.
  EXPECT_NE(text.find(R"("description":"Pass \"current\" to put the task in the cycle running now. Leave it out otherwise.")"),
            std::string::npos);
  // Fixes the order of the enum values. The fragment ends inside the description, whose remainder
  // is left open.
  EXPECT_NE(text.find(R"("priority":{"type":"string","enum":["none","low","medium","high","urgent"],"description":"Leave )"),
            std::string::npos);
  EXPECT_NE(text.find(R"("properties":{"reference":{"type":"string"},"body":{"type":"string"}})"), std::string::npos);
  EXPECT_NE(text.find(R"("properties":{"title":{"type":"string"},"description":{"type":"string"},"project":)"),
            std::string::npos);
  EXPECT_NE(text.find(R"({"name":"move_task","description":"Move a task to a different column, by column name.",)"
                      R"("inputSchema":{"type":"object","properties":{"reference":{"type":"string"},"column":)"),
            std::string::npos);
  EXPECT_EQ(text.find("\"required\":[]"), std::string::npos);
  // A second build has to give the same bytes, so the catalogue may not depend on earlier calls.
  EXPECT_EQ(json::write(tool_catalogue()), text);
}

}  // namespace
}  // namespace wenlo::mcp
