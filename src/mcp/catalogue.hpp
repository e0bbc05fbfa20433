// The tools an assistant may call, each with its description and the JSON
// Schema of its arguments: the answer to "tools/list".
#pragma once

#include "core/json/value.hpp"

namespace wenlo::mcp {

// A new array of the eighteen tool objects, the same on every call.
json::Value tool_catalogue();

}  // namespace wenlo::mcp
