#include <algorithm>

#include "core/search/search_query.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

constexpr std::size_t kSnippetLead = 24;
constexpr std::size_t kSnippetLength = 90;
constexpr std::string_view kEllipsis = "\u2026";

bool is_space_at(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
  }
  return is_white_space(next_code_point(text, pos));
}

// The runs of non-white-space characters joined by single spaces, with the
// byte offset of each character (and one past the end).
struct CollapsedText {
  std::string text;
  std::vector<std::size_t> starts;
};

CollapsedText collapse_white_space(std::string_view body) {
  CollapsedText out;
  bool gap = false;
  for (std::size_t pos = 0; pos < body.size();) {
    const std::size_t at = pos;
    if (is_space_at(body, pos)) {
      gap = !out.text.empty();
      continue;
    }
    if (gap) {
      out.starts.push_back(out.text.size());
      out.text += ' ';
      gap = false;
    }
    out.starts.push_back(out.text.size());
    out.text.append(body.substr(at, pos - at));
  }
  out.starts.push_back(out.text.size());
  return out;
}

// The lower-cased text and, for each of its characters, the character of the
// collapsed text it came from; lower-casing may lengthen a character.
struct LoweredText {
  std::string text;
  std::vector<std::size_t> origin;  // indexed by the lowered text's byte offsets
};

LoweredText lower_with_origin(const CollapsedText& collapsed) {
  LoweredText out;
  const std::size_t chars = collapsed.starts.size() - 1;
  for (std::size_t i = 0; i < chars; ++i) {
    const std::string_view one(collapsed.text.data() + collapsed.starts[i], collapsed.starts[i + 1] - collapsed.starts[i]);
    const auto lowered = to_lower(one);
    out.text += lowered;
    out.origin.insert(out.origin.end(), lowered.size(), i);
  }
  return out;
}

// The character (of the collapsed text) where the first query word occurs, 0 when none does.
std::size_t first_match(const CollapsedText& collapsed, const std::vector<std::string>& words) {
  std::size_t best = std::string::npos;
  if (is_ascii(collapsed.text)) {
    const auto lowered = ascii_lower(collapsed.text);
    for (const auto& word : words) best = std::min(best, lowered.find(word));
    return best == std::string::npos ? 0 : best;
  }
  const auto lowered = lower_with_origin(collapsed);
  for (const auto& word : words) {
    const auto at = lowered.text.find(word);
    if (at != std::string::npos) best = std::min(best, lowered.origin[at]);
  }
  return best == std::string::npos ? 0 : best;
}

}  // namespace

std::string search_snippet(std::string_view body, const std::vector<std::string>& query_words) {
  const auto collapsed = collapse_white_space(body);
  if (collapsed.text.empty()) return "";
  const std::size_t chars = collapsed.starts.size() - 1;
  const std::size_t n = first_match(collapsed, query_words);
  const std::size_t start = n >= kSnippetLead ? n - kSnippetLead : 0;
  const std::size_t end = std::min(start + kSnippetLength, chars);
  std::string snippet;
  if (n > kSnippetLead) snippet += kEllipsis;
  snippet.append(collapsed.text, collapsed.starts[start], collapsed.starts[end] - collapsed.starts[start]);
  if (start + kSnippetLength < chars) snippet += kEllipsis;
  return snippet;
}

}  // namespace wenlo
