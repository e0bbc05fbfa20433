// The smallest edits that turn one plain text into another: common prefix
// and suffix cut off by characters, the middle diffed by tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wenlo {

// One edit of a text; positions and counts are in characters (Unicode
// scalar values) of the text before the edit.
struct TextEdit {
  std::size_t index = 0;
  std::size_t delete_count = 0;  // characters removed at `index`
  std::string insert;            // inserted at `index` after the removal
  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct TextAffixes {
  std::size_t prefix = 0;   // characters both texts start with
  std::size_t removed = 0;  // characters of the old text between prefix and suffix
  std::string inserted;     // the new text between prefix and suffix
  friend bool operator==(const TextAffixes&, const TextAffixes&) = default;
};

// In ascending index order; the removed ranges do not overlap and every index
// refers to the old text.
std::vector<TextEdit> text_edits(std::string_view old_text, std::string_view new_text);

// The suffix is taken from what follows the prefix, so the two never overlap.
TextAffixes common_affixes(std::string_view old_text, std::string_view new_text);

// Maximal runs of alphanumeric characters, and every other character alone.
std::vector<std::string_view> diff_tokens(std::string_view text);

}  // namespace wenlo
