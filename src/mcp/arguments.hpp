// Reading a tool's arguments the forgiving way: anything of the wrong type
// counts as absent, so a tool asks its question instead of failing oddly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace wenlo::mcp {

// A string, trimmed; blank counts as absent.
std::optional<std::string> text_argument(const json::Value& arguments, std::string_view key);
// A string as given, the empty one included.
std::optional<std::string> raw_text_argument(const json::Value& arguments, std::string_view key);
// Only the JSON value true.
bool flag_argument(const json::Value& arguments, std::string_view key);
// A non-negative JSON integer capped at 100; anything else 20.
std::uint64_t limit_argument(const json::Value& arguments, std::string_view key);

}  // namespace wenlo::mcp

#include "mcp/said.hpp"

namespace wenlo::mcp {

// A text argument the tool cannot do without; its absence is answered with `question`.
inline Said<std::string> required_text(const json::Value& arguments, std::string_view key, std::string_view question) {
  auto text = text_argument(arguments, key);
  if (!text) return refuse(std::string(question));
  return std::move(*text);
}

}  // namespace wenlo::mcp
