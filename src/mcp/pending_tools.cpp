/*
 * Both tools here ignore their session and arguments and refuse with "pending".
 */
#include "mcp/tools.hpp"
namespace wenlo::mcp {
ToolAnswer search_work_tool(McpSession&, const json::Value&) { return refuse("pending"); }
ToolAnswer branch_for_task_tool(McpSession&, const json::Value&) { return refuse("pending"); }
}  // namespace wenlo::mcp
