#include "core/notes/html_text.hpp"

#include <gtest/gtest.h>

namespace wenlo {
namespace {

TEST(HtmlToText, ReducesMarkupToPlainText) {
  struct Case {
    std::string_view html;
    std::string_view text;
  };
  const Case cases[] = {
      {"<p>One</p><p>Two</p>", "One Two"},
      {"<b>bold</b>face", "boldface"},
      {"a<br/>b", "a b"},
      {"<SPAN>x</SPAN>y", "xy"},
      {"<a href=\"x\">link</a>ed", "linked"},
      {"<span\tclass=\"c\">x</span>y", "xy"},
      {"x<>y", "x y"},                  // an empty tag name separates words
      {"x</>y", "x y"},
      {"  lots   of\n\n space  ", "lots of space"},
      {"one\u00A0\u2003two\u3000", "one two"},  // Unicode white space collapses too
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&amp;lt;", "<"},                // decoded twice, by the order of the entities
      {"a&nbsp;&nbsp;b", "a  b"},        // spaces from entities are not collapsed
      {"&lt;b&gt; &quot;q&quot; &#39;s&#39; &eacute;", "<b> \"q\" 's' &eacute;"},
      {"x <y", "x"},                    // an unclosed tag swallows the rest
      {"a > b", "a b"},                 // a stray ">" ends the (empty) last tag again
      {"<b>x</b> > y", "x y"},
      {"<b>x</b>>y", "xy"},             // ... here the last tag was an inline one
      {"<div><p>  </p></div>", ""},
      {"", ""},
      {"<p>Zoë</p><i>日本</i>語", "Zoë 日本語"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

}  // namespace
}  // namespace wenlo
