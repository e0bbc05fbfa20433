#include "core/notes/html_text.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

// Tags that sit inside a line of text and so join the words around them.
constexpr std::array<std::string_view, 21> kInlineTags = {
    "span", "b", "strong", "i", "em", "u", "s", "a", "font", "mark", "sub",
    "sup", "small", "code", "abbr", "cite", "q", "time", "bdi", "bdo", "wbr",
};

// Decoded one after the other, in this order, each over the whole text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kEntities = {{
    {"&nbsp;", " "},
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&quot;", "\""},
    {"&#39;", "'"},
}};

bool is_inline_tag(std::string_view tag_text) {
  const auto start = tag_text.find_first_not_of('/');
  if (start == std::string_view::npos) return false;
  auto name = tag_text.substr(start);
  name = name.substr(0, name.find_first_of(" \t\n/"));
  const auto lower = ascii_lower(name);
  return std::find(kInlineTags.begin(), kInlineTags.end(), lower) != kInlineTags.end();
}

// Every occurrence, left to right, without looking again at what was put in.
std::string replace_all(const std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out.append(to);
  }
  out.append(text, pos);
  return out;
}

}  // namespace

std::string html_to_text(std::string_view html) {
  std::string out;
  std::string tag_text;
  bool in_tag = false;
  bool last_was_space = true;
  for (std::size_t pos = 0; pos < html.size();) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(html, pos);
    if (c == U'<') {
      tag_text.clear();
      in_tag = true;
    } else if (c == U'>') {
      // The tag text is kept, so a stray ">" ends the most recent tag again.
      if (!is_inline_tag(tag_text)) {
        if (!last_was_space) out.push_back(' ');
        last_was_space = true;
      }
      in_tag = false;
    } else if (in_tag) {
      tag_text.append(html.substr(start, pos - start));
    } else if (is_white_space(c)) {
      if (!last_was_space) out.push_back(' ');
      last_was_space = true;
    } else {
      out.append(html.substr(start, pos - start));
      last_was_space = false;
    }
  }
  for (const auto& [entity, replacement] : kEntities) out = replace_all(out, entity, replacement);
  return std::string(trim_white_space(out));
}

}  // namespace wenlo
