// The server's methods and its message loop: one request a line on the
// input, one answer a line on the output, nothing else on either.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "core/json/value.hpp"
#include "mcp/request.hpp"
#include "mcp/session.hpp"

namespace wenlo::mcp {

// The content blocks a tool said, or its failure sentence.
Said<json::Value> call_tool(McpSession& session, std::string_view name, const json::Value& arguments);

// The answer to a request; none for a notification (its method still runs).
std::optional<json::Value> handle_request(McpSession& session, const Request& request);

// Answers line after line until the input ends or stops being UTF-8 text.
void serve(McpSession& session, std::istream& in, std::ostream& out);

}  // namespace wenlo::mcp
