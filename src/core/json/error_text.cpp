#include "core/json/error_text.hpp"

#include <cstdio>

#include "core/json/number_format.hpp"

namespace wenlo::json {

namespace {

// A string shown inside an error: quoted, with quotes, backslashes and
// control characters escaped so the message stays on one line.
void append_debug_string(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string Unexpected::describe() const {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned: return "integer `" + std::to_string(unsigned_value) + "`";
    case Kind::Signed: return "integer `" + std::to_string(signed_value) + "`";
    case Kind::Float: return "floating point `" + shortest_double(float_value) + "`";
    case Kind::String: {
      std::string s = "string ";
      append_debug_string(s, text);
      return s;
    }
    case Kind::Seq: return "sequence";
    case Kind::Map: return "map";
  }
  return {};
}

std::string invalid_type(const Unexpected& found, std::string_view expected) {
  return "invalid type: " + found.describe() + ", expected " + std::string(expected);
}

std::string invalid_value(const Unexpected& found, std::string_view expected) {
  return "invalid value: " + found.describe() + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t n, std::string_view expected) {
  return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

std::string unknown_variant(std::string_view text, std::span<const std::string_view> words) {
  std::string s = "unknown variant `" + std::string(text) + "`, expected ";
  if (words.empty()) return s + "nothing";
  if (words.size() == 1) return s + "`" + std::string(words[0]) + "`";
  if (words.size() == 2) return s + "`" + std::string(words[0]) + "` or `" + std::string(words[1]) + "`";
  s += "one of ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) s += ", ";
    s += "`";
    s += words[i];
    s += "`";
  }
  return s;
}

}  // namespace wenlo::json
