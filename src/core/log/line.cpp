#include "core/log/line.hpp"

#include <algorithm>
#include <cstdio>

namespace wenlo::log {

namespace {

constexpr std::size_t kMostValueBytes = 256;

// A character escaped in a line starting at `s[i]`: its code point and byte
// length, or a length of 0. These are the C0 and C1 controls (U+0080..U+009F,
// two bytes in UTF-8), and the characters that reorder or break a line for
// its reader: U+061C, U+200E, U+200F, U+2028..U+202E and U+2066..U+2069.
struct Control {
  unsigned code = 0;
  std::size_t length = 0;
};

Control control_at(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t at) { return at < s.size() ? static_cast<unsigned char>(s[at]) : 0u; };
  const unsigned c = byte(i);
  if (c < 0x20 || c == 0x7f) return {c, 1};
  const unsigned next = byte(i + 1);
  if (c == 0xc2 && next >= 0x80 && next <= 0x9f) return {next, 2};
  if (c == 0xd8 && next == 0x9c) return {0x61c, 2};
  if (c != 0xe2 || (next != 0x80 && next != 0x81)) return {};
  const unsigned code = 0x2000 + ((next & 0x3f) << 6) + (byte(i + 2) & 0x3f);
  const bool escaped = code == 0x200e || code == 0x200f || (code >= 0x2028 && code <= 0x202e) ||
                       (code >= 0x2066 && code <= 0x2069);
  if (escaped && (byte(i + 2) & 0xc0) == 0x80) return {code, 3};
  return {};
}

// The first `most` bytes of `s`, or fewer to end on a whole UTF-8 sequence.
std::string_view utf8_prefix(std::string_view s, std::size_t most) {
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xc0) == 0x80) --end;
  return s.substr(0, end);
}

void append_control(std::string& out, unsigned code) {
  switch (code) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      char buf[12];
      int n = std::snprintf(buf, sizeof buf, "\\u{%x}", code);
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
}

// Copies `s` with its control characters escaped; in quotes, `"` and `\` too.
void append_escaped(std::string& out, std::string_view s, bool quoted) {
  for (std::size_t i = 0; i < s.size();) {
    Control ctl = control_at(s, i);
    if (ctl.length) {
      append_control(out, ctl.code);
      i += ctl.length;
      continue;
    }
    if (quoted && (s[i] == '"' || s[i] == '\\')) out += '\\';
    out += s[i++];
  }
}

bool is_bare(std::string_view value) {
  if (value.empty()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == ' ' || c == '"' || c == '\\' || c == '=' || control_at(value, i).length) return false;
  }
  return true;
}

std::string_view last_path_part(std::string_view file) {
  auto slash = file.find_last_of('/');
  return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

}  // namespace

void append_value(std::string& out, std::string_view value) {
  if (value.size() > kMostValueBytes) {
    out += '"';
    append_escaped(out, utf8_prefix(value, kMostValueBytes), true);
    out += "\u2026 (" + std::to_string(value.size()) + " bytes)\"";
    return;
  }
  if (is_bare(value)) {
    out += value;
    return;
  }
  out += '"';
  append_escaped(out, value, true);
  out += '"';
}

std::string event_text(std::string_view target, Origin origin, std::string_view message, Fields fields) {
  std::string out;
  out.reserve(target.size() + message.size() + 32 + fields.size() * 24);
  out += target;
  out += ": ";
  if (!origin.file.empty()) {
    out += last_path_part(origin.file);
    out += ':';
    out += std::to_string(origin.line);
    out += ": ";
  }
  append_escaped(out, message, false);
  for (const Field& f : fields) {
    out += ' ';
    append_escaped(out, f.name(), false);
    out += '=';
    append_value(out, f.value());
  }
  return out;
}

}  // namespace wenlo::log
