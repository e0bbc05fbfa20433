#include "core/integrations/toml_nesting.hpp"

#include <vector>

namespace wenlo::integrations {

namespace {

// Counts, without parsing, an upper bound of the nesting the parser will
// meet: each open bracket and each dot (of a dotted key, or of a number,
// which only overcounts) adds one level; a comma starts the next element
// at its bracket's level, and a new line outside brackets returns to the
// level of the last table header. Strings and comments count nothing.
class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : s_(text) {}

  int deepest() {
    while (i_ < s_.size() && deepest_ <= kMostTomlNesting) step();
    return deepest_;
  }

 private:
  struct Open {
    int depth_before;
    bool header;
  };

  void step() {
    const char c = s_[i_];
    if (c == '#') return skip_past('\n');
    if (c == '"' || c == '\'') return skip_string(c);
    ++i_;
    switch (c) {
      case '[':
      case '{':
        opens_.push_back({depth_, opens_.empty() && line_start_ && c == '['});
        raise();
        break;
      case ']':
      case '}':
        close();
        break;
      case '.':
        raise();
        break;
      case ',':
        if (!opens_.empty()) depth_ = opens_.back().depth_before + 1;
        break;
      case '\n':
        if (opens_.empty()) depth_ = header_depth_;
        line_start_ = true;
        return;
      default:
        break;
    }
    if (c != ' ' && c != '\t' && c != '\r' && !(c == '[' && header_open())) line_start_ = false;
  }

  bool header_open() const { return !opens_.empty() && opens_.front().header; }

  void close() {
    if (opens_.empty()) return;
    const Open open = opens_.back();
    opens_.pop_back();
    // A header's keys stay deep: the lines below it are that deep.
    if (open.header || header_open()) {
      if (opens_.empty()) header_depth_ = depth_;
      return;
    }
    depth_ = open.depth_before;
  }

  void raise() {
    ++depth_;
    if (depth_ > deepest_) deepest_ = depth_;
  }

  void skip_past(char end) {
    const auto at = s_.find(end, i_);
    i_ = at == std::string_view::npos ? s_.size() : at;
  }

  void skip_string(char quote) {
    line_start_ = false;
    const std::string_view triple = quote == '"' ? R"(""")" : "'''";
    const bool multi = s_.substr(i_, 3) == triple;
    i_ += multi ? 3 : 1;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\\' && quote == '"') {
        i_ += 2;
      } else if (c == '\n' && !multi) {
        return;
      } else if (c == quote && !multi) {
        ++i_;
        return;
      } else if (c == quote && s_.substr(i_, 3) == triple) {
        // Up to two quotes of the text may come just before the closing three.
        i_ += 3;
        for (int extra = 0; extra < 2 && i_ < s_.size() && s_[i_] == quote; ++extra) ++i_;
        return;
      } else {
        ++i_;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = 0;
  int deepest_ = 0;
  int header_depth_ = 0;
  bool line_start_ = true;
  std::vector<Open> opens_;
};

}  // namespace

std::optional<std::string> toml_refusal(std::string_view text) {
  if (text.size() > kMostTomlBytes) return "the file is larger than " + std::to_string(kMostTomlBytes) + " bytes";
  if (NestingScan(text).deepest() > kMostTomlNesting)
    return "the file nests deeper than " + std::to_string(kMostTomlNesting) + " levels";
  return std::nullopt;
}

}  // namespace wenlo::integrations
