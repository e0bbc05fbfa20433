/*
 * Tests the text diff from the outside in: the edits between two texts, the common prefix and
 * suffix, the split into tokens and the shortest edit script over numbers. Tables of cases fix the
 * exact results, and two randomized tests check properties instead: edits must rebuild the new
 * text, and a script must be as short as a plain subsequence table says. Their generators have
 * fixed seeds, so each run tries the same inputs.
 */
#include "core/text/text_diff.hpp"

#include <gtest/gtest.h>

#include <random>

#include "core/text/myers_diff.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

TEST(TextEdits, SmallestEditsByTokens) {
  struct Case {
    const char* old_text;
    const char* new_text;
    std::vector<TextEdit> edits;
  };
  // An edit is an index into the old text, a count to delete and the text to insert, counted in
  // code points. In "café au lait" the word "lait" starts at 8, though é takes two bytes. Letters
  // shared by the old and new word can stay out of the edit: "au" to "du" replaces one letter.
  const Case cases[] = {
      {"same", "same", {}},
      {"", "abc", {{0, 0, "abc"}}},
      {"abc", "", {{0, 3, ""}}},
      {"the cat sat", "the dog sat", {{4, 3, "dog"}}},
      // More than one space between the changes: they stay apart.
      {"a b c", "x b y", {{0, 1, "x"}, {4, 1, "y"}}},
      // Exactly one space between them: one edit swallows it.
      {"one two", "1 2", {{0, 7, "1 2"}}},
      // One other character between them is not swallowed.
      {"a-b", "x-y", {{0, 1, "x"}, {2, 1, "y"}}},
      {"café au lait", "café au thé", {{8, 4, "thé"}}},
      {"café au lait", "café du lait", {{5, 1, "d"}}},
      {"alpha beta gamma", "alpha gamma", {{6, 5, ""}}},
      {"😀 x 😀 y", "😀 z 😀 w", {{2, 1, "z"}, {6, 1, "w"}}},
      {"the quick brown fox", "the slow brown dog", {{4, 5, "slow"}, {16, 3, "dog"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(text_edits(c.old_text, c.new_text), c.edits) << c.old_text << " -> " << c.new_text;
}

std::u32string chars_of(std::string_view text) {
  std::u32string out;
  // next_code_point moves pos forward itself, which is why the loop has no step of its own.
  for (std::size_t pos = 0; pos < text.size();) out.push_back(next_code_point(text, pos));
  return out;
}

// Whatever the texts, the edits are ascending, do not overlap and, applied
// from the last to the first, turn the old text into the new one.
TEST(TextEdits, EditsRebuildTheNewText) {
  // The space is listed twice to be drawn more often, as the gaps between changes decide whether
  // edits are joined.
  const char* pieces[] = {"a", "b", "word", " ", " ", "-", "é", "😀", "\n", "42", "中文"};
  std::mt19937 random(11);
  auto random_text = [&] {
    std::string out;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) out += pieces[random() % std::size(pieces)];
    return out;
  };
  for (int round = 0; round < 2000; ++round) {
    const std::string old_text = random_text();
    const std::string new_text = random_text();
    const auto edits = text_edits(old_text, new_text);
    std::u32string text = chars_of(old_text);
    for (std::size_t i = 1; i < edits.size(); ++i) {
      // Strictly greater: edits that merely touch would fail too, so at least one kept character
      // lies between neighbours.
      ASSERT_GT(edits[i].index, edits[i - 1].index + edits[i - 1].delete_count) << old_text << " -> " << new_text;
    }
    // Indexes refer to the old text, so later edits go first. In "the quick brown fox", putting
    // "slow" for "quick" first would move "fox" from 16 to 15 and the edit at 16 would miss it.
    for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
      ASSERT_LE(e->index + e->delete_count, text.size());
      text.replace(e->index, e->delete_count, chars_of(e->insert));
    }
    ASSERT_EQ(text, chars_of(new_text)) << old_text << " -> " << new_text;
  }
}

TEST(CommonAffixes, PrefixThenSuffixOfTheRest) {
  struct Case {
    const char* old_text;
    const char* new_text;
    TextAffixes affixes;
  };
  // The prefix is taken first and the suffix only from what remains. From "aa" to "aaa" the prefix
  // uses up the old text, so the third letter is inserted at 2.
  const Case cases[] = {
      {"abc", "abc", {3, 0, ""}},
      {"", "", {0, 0, ""}},
      {"aXa", "aa", {1, 1, ""}},
      // The suffix never overlaps the prefix.
      {"aa", "aaa", {2, 0, "a"}},
      {"café", "cafe", {3, 1, "e"}},
      {"😀x😀", "😀y😀", {1, 1, "y"}},
      {"the cat sat", "the dog sat", {4, 3, "dog"}},
  };
  for (const auto& c : cases) EXPECT_EQ(common_affixes(c.old_text, c.new_text), c.affixes) << c.old_text << " -> " << c.new_text;
}

TEST(DiffTokens, AlphanumericRunsAndSingleOthers) {
  struct Case {
    const char* text;
    std::vector<std::string_view> tokens;
  };
  // The underscore does not join words here: "world_42" gives three tokens.
  const Case cases[] = {
      {"", {}},
      {"hello, world_42", {"hello", ",", " ", "world", "_", "42"}},
      {"café2go", {"café2go"}},
      {"a😀b", {"a", "😀", "b"}},
      // Letter numbers, other numbers and non-ASCII digits are alphanumeric.
      {"Ⅻ½٣ x", {"Ⅻ½٣", " ", "x"}},
      {"中文 abc", {"中文", " ", "abc"}},
      {"x\n\ny", {"x", "\n", "\n", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(diff_tokens(c.text), c.tokens) << c.text;
}

// Cell i, j holds the answer for the first i and first j elements, with row and column 0 left at
// zero for the empty sequence. It takes quadratic space, which is fine for the short inputs used
// here.
std::size_t lcs_length(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    }
  }
  return t[a.size()][b.size()];
}

// The linear-space search must still find a shortest script: as many edits
// as the longest common subsequence leaves, and the kept elements equal.
TEST(ShortestEdit, IsShortestAndKeepsEqualElements) {
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint32_t> a(random() % 30);
    std::vector<std::uint32_t> b(random() % 30);
    // One to four distinct values give many equal elements, and so many scripts that tie for
    // shortest.
    const std::uint32_t alphabet = 1 + random() % 4;
    for (auto& x : a) x = random() % alphabet;
    for (auto& x : b) x = random() % alphabet;
    const auto marks = text::shortest_edit(a, b);
    std::vector<std::uint32_t> kept_a, kept_b;
    std::size_t edits = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (marks.removed[i]) {
        ++edits;
      } else {
        kept_a.push_back(a[i]);
      }
    }
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (marks.added[j]) {
        ++edits;
      } else {
        kept_b.push_back(b[j]);
      }
    }
    // This shows that the script is valid, but marking everything as changed would pass it too;
    // the count below rules that out. For 1 2 3 and 2 3 4 the common part has length 2, which
    // leaves 3 + 3 - 4 = 2 edits.
    ASSERT_EQ(kept_a, kept_b);
    ASSERT_EQ(edits, a.size() + b.size() - 2 * lcs_length(a, b));
  }
}

}  // namespace
}  // namespace wenlo
