// The tool executor and the tools' bodies. Each body reads its own
// arguments, asks its question when a required one is missing, and answers
// one text for the assistant or fails with one sentence.
#pragma once

#include <string>
#include <string_view>

#include "core/json/value.hpp"
#include "mcp/session.hpp"

namespace wenlo::mcp {

using ToolAnswer = Said<std::string>;

// Runs the named tool; a name that is no tool is refused.
ToolAnswer run_tool(McpSession& session, std::string_view name, const json::Value& arguments);

// Task tools.
ToolAnswer get_task_tool(McpSession& session, const json::Value& arguments);
ToolAnswer list_work_tool(McpSession& session, const json::Value& arguments);
ToolAnswer file_task_in_project_tool(McpSession& session, const json::Value& arguments);
ToolAnswer create_task_tool(McpSession& session, const json::Value& arguments);
ToolAnswer comment_on_task_tool(McpSession& session, const json::Value& arguments);
ToolAnswer move_task_tool(McpSession& session, const json::Value& arguments);
ToolAnswer branch_for_task_tool(McpSession& session, const json::Value& arguments);
// Project, goal and search tools.
ToolAnswer search_work_tool(McpSession& session, const json::Value& arguments);
ToolAnswer list_projects_tool(McpSession& session, const json::Value& arguments);
ToolAnswer project_context_tool(McpSession& session, const json::Value& arguments);
ToolAnswer create_project_tool(McpSession& session, const json::Value& arguments);
ToolAnswer create_goal_tool(McpSession& session, const json::Value& arguments);
ToolAnswer add_to_goal_tool(McpSession& session, const json::Value& arguments);
// Note tools.
ToolAnswer list_notes_tool(McpSession& session, const json::Value& arguments);
ToolAnswer read_note_tool(McpSession& session, const json::Value& arguments);
// Workspace tools.
ToolAnswer workspace_overview_tool(McpSession& session, const json::Value& arguments);
ToolAnswer list_workspaces_tool(McpSession& session, const json::Value& arguments);
ToolAnswer switch_workspace_tool(McpSession& session, const json::Value& arguments);

}  // namespace wenlo::mcp
