/*
 * Looks up one named member of a tool's JSON arguments and converts it, with absence and a wrong
 * type giving the same fallback.
 */
#include "mcp/arguments.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/util/unicode.hpp"

namespace wenlo::mcp {

namespace {

// The pointer refers into `arguments` and lasts no longer than it does.
const json::Value* member(const json::Value& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  auto it = arguments.find(key);
  return it == arguments.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> raw_text_argument(const json::Value& arguments, std::string_view key) {
  const json::Value* v = member(arguments, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<std::string> text_argument(const json::Value& arguments, std::string_view key) {
  auto raw = raw_text_argument(arguments, key);
  if (!raw) return std::nullopt;
  std::string_view trimmed = trim_white_space(*raw);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool flag_argument(const json::Value& arguments, std::string_view key) {
  const json::Value* v = member(arguments, key);
  return v && v->is_boolean() && v->get<bool>();
}

// 0 stays 0, 500 becomes 100, and -5 or 2.5 gives 20.
std::uint64_t limit_argument(const json::Value& arguments, std::string_view key) {
  constexpr std::uint64_t kDefault = 20, kMost = 100;
  const json::Value* v = member(arguments, key);
  if (!v || !v->is_number_integer()) return kDefault;
  // Handled before the signed read, because a value above the signed 64-bit maximum would come out
  // negative there and give 20 instead of 100.
  if (v->is_number_unsigned()) return std::min(v->get<std::uint64_t>(), kMost);
  auto n = v->get<std::int64_t>();
  return n < 0 ? kDefault : std::min(static_cast<std::uint64_t>(n), kMost);
}

}  // namespace wenlo::mcp
