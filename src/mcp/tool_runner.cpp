/*
 * Dispatches a tool call by name: the name is searched in a fixed table, and the body found there
 * runs with the caller's session and arguments, its answer handed back unchanged. A name without a
 * row becomes a refusal that points to tools/list. A new tool can be called through here only once
 * it has its row.
 */
#include <algorithm>
#include <iterator>

#include "mcp/tools.hpp"

namespace wenlo::mcp {

namespace {

using ToolBody = ToolAnswer (*)(McpSession&, const json::Value&);

// The name is a view and owns nothing; the string literals in the table live as long as the
// program.
struct ToolEntry {
  std::string_view name;
  ToolBody body;
};

// In catalogue order.
constexpr ToolEntry kToolBodies[] = {
    {"search_work", search_work_tool},
    {"list_work", list_work_tool},
    {"get_task", get_task_tool},
    {"list_notes", list_notes_tool},
    {"read_note", read_note_tool},
    {"list_projects", list_projects_tool},
    {"create_project", create_project_tool},
    {"create_goal", create_goal_tool},
    {"add_to_goal", add_to_goal_tool},
    {"file_task_in_project", file_task_in_project_tool},
    {"branch_for_task", branch_for_task_tool},
    {"create_task", create_task_tool},
    {"comment_on_task", comment_on_task_tool},
    {"move_task", move_task_tool},
    {"project_context", project_context_tool},
    {"workspace_overview", workspace_overview_tool},
    {"list_workspaces", list_workspaces_tool},
    {"switch_workspace", switch_workspace_tool},
};

}  // namespace

ToolAnswer run_tool(McpSession& session, std::string_view name, const json::Value& arguments) {
  // The match is exact, case included: "Get_Task" is refused.
  auto it = std::ranges::find(kToolBodies, name, &ToolEntry::name);
  if (it == std::end(kToolBodies))
    return refuse("There is no tool called " + std::string(name) + ". Call tools/list to see what there is.");
  return it->body(session, arguments);
}

}  // namespace wenlo::mcp
