/*
 * Follows a task's text on its way to class scores: it is split into words, turned into named and
 * weighted features, reduced to those the model knows at unit length, and finally scored by a
 * head. The tests take these stages one by one, so a failure points to the stage that changed. Two
 * helpers turn the extracted features into a map, so that the order of extraction does not matter.
 */
#include "core/classify/features.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace wenlo {
namespace {

using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::Contains;
using ::testing::Key;

// The value of a feature is 1 + ln(count), where an occurrence in the title counts 2 and one in
// the body counts 1. Two title occurrences therefore count 4, and a single body occurrence gives 1
// + ln 1 = 1.
constexpr float kTitleOnce = 1.6931472f;  // 1 + ln 2
constexpr float kTitleTwice = 2.3862944f;  // 1 + ln 4

std::map<std::string, float> features_of(std::string_view title, std::string_view description) {
  std::map<std::string, float> out;
  for (const auto& f : extract_features(title, description)) {
    // A map would silently hide a repeated name, so the result of emplace is checked to make sure
    // each feature is extracted once.
    EXPECT_TRUE(out.emplace(f.name, f.value).second) << "named twice: " << f.name;
  }
  return out;
}

// Comparing the sizes first means that the loop over the wanted names also rules out extra
// features.
void expect_features(const std::map<std::string, float>& got, const std::map<std::string, float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [name, value] : want) {
    ASSERT_TRUE(got.contains(name)) << name;
    EXPECT_FLOAT_EQ(got.at(name), value) << name;
  }
}

TEST(ExtractFeatures, WeighsTitleWordsStemsAndPairs) {
  // No stem is expected here because the longest word, "login", has five letters; a stem is the
  // first five characters of a longer word.
  expect_features(features_of("Fix the login bug", ""),
                  {{"w:fix", kTitleOnce}, {"w:the", kTitleOnce}, {"w:login", kTitleOnce}, {"w:bug", kTitleOnce},
                   {"p:fix_the", kTitleOnce}, {"p:the_login", kTitleOnce}, {"p:login_bug", kTitleOnce},
                   {"#brief", 1.0f}});
  expect_features(features_of("Performance performance", ""),
                  {{"w:performance", kTitleTwice}, {"s:perfo", kTitleTwice},
                   {"p:performance_performance", kTitleOnce}, {"#brief", 1.0f}});
  // The body is the description without markup; body words weigh 1.
  expect_features(features_of("", "<p>Slow query</p>"),
                  {{"w:slow", 1.0f}, {"w:query", 1.0f}, {"p:slow_query", 1.0f}, {"#described", 1.0f}, {"#brief", 1.0f}});
  // Title and body weights add up; no pair joins the last title word to the first body word.
  const auto mixed = features_of("Login", "login login");
  // The title occurrence counts 2 and the two in the body count 1 each, which makes 4 and gives 1
  // + ln 4.
  EXPECT_FLOAT_EQ(mixed.at("w:login"), 1.0f + std::log(4.0f));
  EXPECT_FLOAT_EQ(mixed.at("p:login_login"), 1.0f);
  // Stems count Unicode characters, not bytes.
  const auto unicode = features_of("Überprüfung", "");
  EXPECT_THAT(unicode, Contains(Key("s:überp")));
  // These five letters take ten bytes in UTF-8, so a stem would appear if length were measured in
  // bytes.
  EXPECT_THAT(features_of("éèêëà", ""), Not(Contains(Key("s:éèêëà"))));
}

TEST(ExtractFeatures, RaisesFlagsAboutTheText) {
  // The number 404 becomes the word "#", which also takes part in pairs with its neighbours, while
  // the flag #number is raised separately.
  const auto crash = features_of("Crash on 404 page!!", "");
  EXPECT_THAT(crash, IsSupersetOf({Key("w:#"), Key("p:on_#"), Key("p:#_page"), Key("#exclaim"), Key("#number"),
                                   Key("#brief")}));

  struct Case {
    std::string title, description;
    std::vector<std::string> raised, not_raised;
  };
  // This text has exactly 26 words, so a title of three or four words brings the total to 29 or
  // 30, on either side of the limit for #detailed.
  const std::string words26 =
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen "
      "eighteen nineteen twenty a b c d e f";
  // Several rows sit on a limit. Four words in title and body together are brief and five are not;
  // thirty are detailed and twenty-nine are not. A shouted piece needs three capital letters, so
  // "UI" does not count but "NOW" does, even with punctuation around it.
  const Case cases[] = {
      {"ASAP errors in UI", "", {"#shouting", "s:error"}, {}},
      {"Fix the UI now", "", {}, {"#shouting"}},
      {"Asap please", "", {}, {"#shouting"}},
      {"fix NoW please", "", {}, {"#shouting"}},
      {"fix (NOW) please", "", {"#shouting"}, {}},  // pieces split on white space only
      {"fix NOW!", "", {"#shouting", "#exclaim"}, {}},
      {"ÉTÉ ÜBER", "", {"#shouting"}, {}},
      {"plan", "ASAP", {}, {"#shouting"}},  // only the title can shout
      {"Why?", "", {"#question"}, {"#exclaim"}},
      {"a b c", "d", {"#brief"}, {"#detailed"}},
      {"a b c", "d e", {}, {"#brief", "#detailed"}},
      {"a b c d", words26, {"#detailed"}, {"#brief"}},
      {"a b c", words26, {}, {"#brief", "#detailed"}},
      {"x", "<p> \u00A0 </p>", {}, {"#described"}},
      {"x", " y ", {"#described"}, {}},
      {"call foo()", "", {"#code"}, {}},
      {"x", "if (a) { b }", {"#code"}, {}},
      {"x", "std::string", {"#code"}, {}},
      {"x", "a -> b", {"#code"}, {}},
      {"x", "a => b", {"#code"}, {}},
      {"x", "```", {"#code"}, {}},
      {"foo(", ") bar", {}, {"#code"}},  // the title and body are joined by a space
      {"version 2", "", {"#number"}, {}},
      {"v2 build", "", {}, {"#number"}},  // a run with letters is no number
      {"\u0663 items", "", {"w:#"}, {"#number"}},  // an Arabic-Indic digit is numeric, not ASCII
  };
  for (const auto& c : cases) {
    const auto got = features_of(c.title, c.description);
    for (const auto& name : c.raised) EXPECT_TRUE(got.contains(name)) << c.title << " | " << c.description << ": " << name;
    // Names that must be absent are checked as well, since a flag raised too often would pass a
    // test that only looked for those present.
    for (const auto& name : c.not_raised) {
      EXPECT_FALSE(got.contains(name)) << c.title << " | " << c.description << ": " << name;
    }
  }
}

TEST(ClassifierWords, SplitsOnNonAlphanumericsAndLowerCases) {
  struct Case {
    std::string_view text;
    std::vector<std::string> words;
  };
  // A run made only of numeric characters becomes a single "#", in any script and also for a Roman
  // numeral or a fraction sign, but "abc123" keeps its digits. Text without spaces, such as the
  // Japanese row, stays one word.
  const Case cases[] = {
      {"Hello, World!", {"hello", "world"}},
      {"e-mail don't _snake_case_", {"e", "mail", "don", "t", "snake", "case"}},
      {"Straße ÉCOLE ΟΔΟΣ", {"straße", "école", "οδος"}},
      {"abc123 123 \u0663\u0664 \u216B \u00BD", {"abc123", "#", "#", "#", "#"}},
      {"日本語のテキスト", {"日本語のテキスト"}},
      {"  \t ", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(classifier_words(c.text), c.words) << c.text;
}

TEST(StripTags, ReplacesEachTagWithOneSpace) {
  struct Case {
    std::string_view text;
    std::string_view stripped;
  };
  // A tag without its closing bracket swallows the rest of the text, so "x <y and more" leaves "x"
  // and two spaces reduced to none beyond the tag's own one. A lone ">" opens nothing and is kept.
  const Case cases[] = {
      {"<p>a</p>b", " a b"},
      {"<b class=\"x\">bold</b>", " bold "},
      {"a > b", "a > b"},
      {"x <y and more", "x "},
      {"<>", " "},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_tags(c.text), c.stripped) << c.text;
}

TEST(ClassifierFeatures, KeepsKnownFeaturesByIndexAtUnitLength) {
  // The position of a name in this list is the index that the entries carry, so the expected
  // indexes below depend on its order.
  const auto model = make_classifier_model({"#brief", "#exclaim", "p:fix_the", "w:bug", "w:fix", "w:the", "w:unused"}, {});
  const auto v = classifier_features(model, "Fix the bug bug", "");
  // #brief 1, p:fix_the 1+ln2, w:bug 1+ln4, w:fix 1+ln2, w:the 1+ln2; p:the_bug and p:bug_bug are unknown.
  const std::vector<std::pair<std::uint32_t, float>> raw = {
      {0, 1.0f}, {2, kTitleOnce}, {3, kTitleTwice}, {4, kTitleOnce}, {5, kTitleOnce}};
  // The squares add up to about 15.29, so every raw value is divided by about 3.91 and #brief
  // falls from 1 to about 0.26. Only features the model knows enter this sum.
  float squares = 0;
  for (const auto& [i, value] : raw) squares += value * value;
  ASSERT_EQ(v.entries.size(), raw.size());
  float length = 0;
  for (std::size_t k = 0; k < raw.size(); ++k) {
    EXPECT_EQ(v.entries[k].first, raw[k].first);
    EXPECT_FLOAT_EQ(v.entries[k].second, raw[k].second / std::sqrt(squares));
    length += v.entries[k].second * v.entries[k].second;
  }
  EXPECT_NEAR(length, 1.0f, 1e-6f);
  EXPECT_EQ(v.recognised_words, 4u);  // flags are not words

  // The word "hmm" is not in the vocabulary, so only flags remain. The zero count tells such a
  // text apart from one with known words, although its entries are not empty.
  const auto flags_only = classifier_features(model, "Hmm!", "");
  EXPECT_EQ(flags_only.recognised_words, 0u);
  EXPECT_EQ(flags_only.entries.size(), 2u);  // #brief and #exclaim

  const auto nothing = classifier_features(model, "", "");
  EXPECT_EQ(nothing.recognised_words, 0u);
  ASSERT_EQ(nothing.entries.size(), 1u);  // an empty text is brief
  // A single entry always has the value 1 after scaling to unit length.
  EXPECT_FLOAT_EQ(nothing.entries[0].second, 1.0f);
}

TEST(HeadLogits, ScalesTheWeightedSumAndAddsTheBias) {
  // Three features, two classes; class 1's weights start at 3.
  const ClassifierHead head{"h", {"a", "b"}, 0.5f, {0.25f, -1.0f}, {10, -20, 30, -4, 5, 127}};
  FeatureVector v;
  // Feature 1 is missing from the vector, so its weights -20 and 5 must not influence either
  // score.
  v.entries = {{0, 0.6f}, {2, 0.8f}};
  const auto scores = head_logits(head, 3, v);
  ASSERT_EQ(scores.size(), 2u);
  // Worked through, 10 * 0.6 + 30 * 0.8 is 30, half of that is 15, and the bias makes it 15.25.
  // Scaling comes before the bias, which is itself not scaled.
  EXPECT_FLOAT_EQ(scores[0], (10 * 0.6f + 30 * 0.8f) * 0.5f + 0.25f);
  EXPECT_FLOAT_EQ(scores[1], (-4 * 0.6f + 127 * 0.8f) * 0.5f - 1.0f);
  // Without any features the sum is zero and each score is just the bias of its class.
  EXPECT_EQ(head_logits(head, 3, FeatureVector{}), (std::vector<float>{0.25f, -1.0f}));
}

}  // namespace
}  // namespace wenlo
