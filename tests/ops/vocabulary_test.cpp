// The wording of the tracker's nouns.
#include <gtest/gtest.h>

#include "ops/ops_fixture.hpp"
#include "ops/vocabulary.hpp"

namespace wenlo {
namespace {

using Vocabulary = test::EmptyStoreOps;

// Checks how the stored vocabulary setting picks between plain and standard wording, and that both
// term lists line up. Setting a wording stores the word and answers its terms in one call, while
// an unknown word is refused and the stored one stays. The tests find terms by key through this
// helper, which needs a key that is in the list and returns a reference into the vector passed in.
const Term& term(const std::vector<Term>& terms, std::string_view key) {
  return *std::find_if(terms.begin(), terms.end(), [&](const Term& t) { return t.key == key; });
}

// The stored text is matched without trimming or ignoring case, so "Standard" and "standard " both
// count as plain wording, as does having no setting.
TEST_F(Vocabulary, OnlyTheExactWordStandardSelectsStandardWording) {
  EXPECT_EQ(uses_standard_wording(store()), false) << "no setting";
  struct Case {
    const char* stored;
    bool standard;
  } cases[] = {{"standard", true}, {"Standard", false}, {"standard ", false}, {"plain", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    set_setting(setting::kVocabulary, c.stored);
    EXPECT_EQ(uses_standard_wording(store()), c.standard);
  }
}

TEST_F(Vocabulary, SettingTheWordingAnswersItsTerms) {
  OpsContext ctx = context();
  auto standard = set_vocabulary_wording(ctx, "standard");
  ASSERT_TRUE(standard) << standard.error().display();
  ASSERT_EQ(standard->size(), 24u);
  EXPECT_EQ(term(*standard, "cycle").singular, "Sprint");
  EXPECT_EQ(term(*standard, "cycle").plural, "Sprints");
  EXPECT_EQ(uses_standard_wording(store()), true);

  auto plain = set_vocabulary_wording(ctx, "plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(term(*plain, "issue").singular, "Task");
  EXPECT_EQ(setting(setting::kVocabulary), "plain");
  EXPECT_EQ(count("users"), 0) << "the wording belongs to the database, not to a person";
}

// The setting starts as "standard" so that a wrongly accepted word would show as a change. The
// refusal repeats the word exactly as given, so an empty one leaves a message that begins with a
// space.
TEST_F(Vocabulary, AWordThatIsNoWordingWritesNothing) {
  set_setting(setting::kVocabulary, "standard");
  OpsContext ctx = context();
  for (const char* word : {"Plain", "plain ", "", "issue"}) {
    SCOPED_TRACE(word);
    auto terms = set_vocabulary_wording(ctx, word);
    ASSERT_FALSE(terms);
    EXPECT_EQ(terms.error().display(), std::string(word) + " is not a vocabulary");
  }
  EXPECT_EQ(setting(setting::kVocabulary), "standard");
}

TEST(VocabularyTerms, BothWordingsListEveryKeyInOneOrder) {
  auto plain = vocabulary_terms(false);
  auto standard = vocabulary_terms(true);
  ASSERT_EQ(plain.size(), 24u);
  ASSERT_EQ(standard.size(), 24u);
  // The sizes are asserted first because this loop uses the index of one list in the other.
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i].key, standard[i].key);
  EXPECT_EQ(plain.front().key, "issue");
  EXPECT_EQ(plain.back().key, "relates");
  // Words without a plural of their own keep one text in both fields.
  for (const char* key : {"estimate", "velocity", "burndown", "cycleTime", "blockedBy", "blocks", "duplicates",
                          "relates"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(term(plain, key).singular, term(plain, key).plural);
    EXPECT_EQ(term(standard, key).singular, term(standard, key).plural);
  }
  EXPECT_EQ(term(standard, "triage").plural, "Triage");
  EXPECT_EQ(term(plain, "state").plural, "Statuses");
  EXPECT_EQ(term(standard, "initiative").singular, "Epic");
}

}  // namespace
}  // namespace wenlo
