// One protocol line in and one out: the request read from a line (an object,
// or the positional array of id, method and params) and the answer written as
// one compact line.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include <nlohmann/json.hpp>

#include "core/json/value.hpp"

namespace wenlo::mcp {

struct Request {
  std::optional<json::Value> id;  // none: a notification (absent or null)
  std::string method;
  json::Value params;  // null when absent
};

inline constexpr int kParseErrorCode = -32700;
inline constexpr int kMethodNotFoundCode = -32601;
inline constexpr std::string_view kParseErrorMessage = "That message was not valid JSON.";

// The whole line must be one request and nothing else.
std::expected<Request, JsonError> read_request(std::string_view line);

json::Value result_response(const json::Value& id, json::Value result);
json::Value error_response(const json::Value& id, int code, std::string_view message);

// Writes the answer and a line feed, then flushes; a failure loses the line
// and leaves the stream usable for the next one.
void write_response(std::ostream& out, const json::Value& response);

}  // namespace wenlo::mcp
