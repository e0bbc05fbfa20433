#include "core/log/line.hpp"

#include <algorithm>
#include <cstdio>

namespace wenlo::log {

namespace {

// A control character starting at `s[i]`: its code point and byte length,
// or a length of 0. C1 controls are U+0080..U+009F, two bytes in UTF-8.
struct Control {
  unsigned code = 0;
  std::size_t length = 0;
};

Control control_at(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x20 || c == 0x7f) return {c, 1};
  if (c == 0xc2 && i + 1 < s.size()) {
    auto next = static_cast<unsigned char>(s[i + 1]);
    if (next >= 0x80 && next <= 0x9f) return {next, 2};
  }
  return {};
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
