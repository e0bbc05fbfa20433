/*
 * Makes the excerpt in two steps: plain_text strips markup and folds blanks, then comment_excerpt
 * trims, measures and cuts the result.
 */
#include "core/model/comment_excerpt.hpp"

#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

constexpr std::size_t kMaxChars = 120;
// A blank this far in (in bytes) is a good enough place to cut.
constexpr std::size_t kMinCutByte = 97;

// Drops everything from a < to the next >, so an unclosed < drops the rest, and a tag between two
// words leaves no blank.
std::string plain_text(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  bool in_markup = false;
  for (std::size_t pos = 0; pos < body.size();) {
    const char32_t c = next_code_point(body, pos);
    if (c == U'<') {
      in_markup = true;
    } else if (c == U'>') {
      in_markup = false;
    } else if (in_markup) {
      continue;
    } else if (is_white_space(c)) {
      if (out.empty() || out.back() != ' ') out.push_back(' ');
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

}  // namespace

std::string comment_excerpt(std::string_view body) {
  const std::string plain = plain_text(body);
  const std::string_view text = trim_white_space(plain);
  if (code_point_count(text) <= kMaxChars) return std::string(text);
  std::string_view head = code_point_prefix(text, kMaxChars);
  const std::size_t blank = head.rfind(' ');
  // The offset is in bytes: a last blank at 110 cuts the head there, one at 40 is passed over and
  // all 120 characters stay.
  if (blank != std::string_view::npos && blank >= kMinCutByte) head = head.substr(0, blank);
  std::string out(head);
  out += "\u2026";
  return out;
}

}  // namespace wenlo
