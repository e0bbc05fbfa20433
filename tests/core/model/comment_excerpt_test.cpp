#include <gtest/gtest.h>

#include "core/model/comment_excerpt.hpp"

namespace wenlo {
namespace {

// Words of `width` letters separated by blanks, `total` characters in all.
std::string words(std::size_t width, std::size_t total) {
  std::string out;
  while (out.size() < total) out += out.size() % (width + 1) == width ? ' ' : 'w';
  return out;
}

TEST(CommentExcerpt, CleansAndCuts) {
  const std::string w120 = std::string(120, 'x');
  // The last blank of the first 120 characters at byte 110, then at 96.
  const std::string blank_at_110 = std::string(110, 'a') + " " + std::string(30, 'b');
  const std::string blank_at_96 = std::string(96, 'a') + " " + std::string(60, 'b');
  struct Case {
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"  hello \n\t  world  ", "hello world"},
      {"<p>one</p><p>two</p>", "onetwo"},
      {"a<br/>b", "ab"},
      {"<p></p><img src=x>", ""},
      {"<p> spaced </p>", "spaced"},
      {"keep &amp; as is", "keep &amp; as is"},
      {"\u00a0x\u2003y\u3000", "x y"},
      {"before <b unclosed and the rest", "before"},
      {"a > b", "a b"},
      {w120, w120},
      {"<i>" + w120 + "</i>", w120},
      {std::string(200, 'z'), std::string(120, 'z') + "\u2026"},
      {blank_at_110, std::string(110, 'a') + "\u2026"},
      {blank_at_96, blank_at_96.substr(0, 120) + "\u2026"},
      {words(9, 300), words(9, 119) + "\u2026"},
      // Characters, not bytes, count towards the 120.
      {std::string(119, 'e') + "\u00e9", std::string(119, 'e') + "\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(comment_excerpt(c.body), c.expected) << c.body;
}

TEST(CommentExcerpt, CutPlaceIsCountedInBytes) {
  // 50 two-byte letters (100 bytes) put the blank past byte 97 although it is
  // the 51st character, so the cut happens there.
  std::string two_byte;
  for (int i = 0; i < 50; ++i) two_byte += "\u00e9";
  const std::string body = two_byte + " " + std::string(100, 'b');
  EXPECT_EQ(comment_excerpt(body), two_byte + "\u2026");
}

}  // namespace
}  // namespace wenlo
