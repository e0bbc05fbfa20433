/*
 * Builds tiny classifier models with hand-set votes and checks which priority and tag
 * predict_task_labels picks for a title. head_voting makes one head and model_with joins heads to
 * the shared feature list; both must agree on the order and number of features. The tests then
 * vary votes, biases, class order and head names to pin ties and fallbacks. The last test asks
 * suggest_priority_and_tag, which uses the built-in model.
 */
#include "core/classify/prediction.hpp"

#include <gtest/gtest.h>

namespace wenlo {
namespace {

// Tiny models: each word feature votes for one class with weight 100.
constexpr std::string_view kWords[] = {"w:crash", "w:fast", "w:now", "w:someday"};

// class_of_word[w] is the index in classes that word w votes for. A negative index, or a list
// shorter than kWords, leaves a word without a vote. Weights lie class by class, one row of five
// features each: in {3, 2, 3, 0} the word "w:fast" (w = 1) votes for class 2, so weights[2 * 5 +
// 1] becomes 100.
ClassifierHead head_voting(std::string name, std::vector<std::string> classes, const std::vector<int>& class_of_word,
                           std::vector<float> biases = {}) {
  ClassifierHead head{std::move(name), std::move(classes), 0.01f, std::move(biases), {}};
  // The parameter classes has been moved from by now, so the count must come from head.classes.
  if (head.biases.empty()) head.biases.assign(head.classes.size(), 0.0f);
  const std::size_t features = std::size(kWords) + 1;  // the words, then "#brief"
  head.weights.assign(head.classes.size() * features, 0);
  for (std::size_t w = 0; w < class_of_word.size(); ++w) {
    // The test for a negative index has to come before the cast, which would turn -1 into a huge
    // index.
    if (class_of_word[w] >= 0) head.weights[static_cast<std::size_t>(class_of_word[w]) * features + w] = 100;
  }
  return head;
}

// The features go in as kWords and then "#brief", the same column order that head_voting uses for
// its weights.
ClassifierModel model_with(std::vector<ClassifierHead> heads) {
  std::vector<std::string> features(std::begin(kWords), std::end(kWords));
  features.emplace_back("#brief");
  return make_classifier_model(std::move(features), std::move(heads));
}

// Votes and biases refer to positions in these two lists. The lists do not set the order in which
// ties are broken.
const std::vector<std::string> kPriorities = {"low", "medium", "high", "urgent"};
const std::vector<std::string> kTags = {"bug", "optimization", "implementation", "improvement"};

TEST(PredictTaskLabels, PicksTheBestScoringClassOfEachHead) {
  // crash → urgent + bug, fast → high + optimization, now → urgent, someday → low + improvement.
  const auto model = model_with({head_voting("priority", kPriorities, {3, 2, 3, 0}),
                                 head_voting("tag", kTags, {0, 1, -1, 3})});
  struct Case {
    std::string title;
    Prediction want;
  };
  // "Fast" still meets the feature "w:fast", so the case of a title's letters does not matter.
  const Case cases[] = {
      {"crash", {Priority::Urgent, SuggestedTag::Bug}},
      {"Fast", {Priority::High, SuggestedTag::Optimization}},
      {"someday", {Priority::Low, SuggestedTag::Improvement}},
      {"now", {Priority::Urgent, SuggestedTag::Implementation}},  // all tags tie at 0
  };
  for (const auto& c : cases) EXPECT_EQ(predict_task_labels(&model, c.title, ""), c.want) << c.title;
}

TEST(PredictTaskLabels, BreaksTiesByCandidateOrder) {
  // One word gives two classes the same score: the earlier candidate keeps it.
  struct Case {
    // One bias per class, in the order of kPriorities and kTags.
    std::vector<float> priority_biases, tag_biases;
    Prediction want;
  };
  // Together the priority rows fix the order Medium, Low, High, Urgent. For tags they put
  // Implementation ahead of Bug, and Bug ahead of Optimization.
  const Case cases[] = {
      {{1, 1, 0, 0}, {1, 0, 1, 0}, {Priority::Medium, SuggestedTag::Implementation}},  // low = medium, bug = implementation
      {{0, 0, 1, 1}, {0, 0, 0, 0}, {Priority::High, SuggestedTag::Implementation}},    // high = urgent
      {{1, 0, 1, 0}, {1, 1, 0, 0}, {Priority::Low, SuggestedTag::Bug}},                // low = high, bug = optimization
      {{0, 0, 0, 0}, {0, 0, 0, 1}, {Priority::Medium, SuggestedTag::Improvement}},
  };
  for (const auto& c : cases) {
    // With no votes the word adds nothing to any class, so the biases alone decide. The title
    // still needs a known word, or the answer would be the fallback.
    const auto model = model_with({head_voting("priority", kPriorities, {}, c.priority_biases),
                                   head_voting("tag", kTags, {}, c.tag_biases)});
    EXPECT_EQ(predict_task_labels(&model, "crash", ""), c.want);
  }
}

TEST(PredictTaskLabels, FallsBackWhereTheModelCannotDecide) {
  // Here "crash" votes for urgent and bug, so an answer taken from the model would be easy to tell
  // from the fallback.
  const auto full = model_with({head_voting("priority", kPriorities, {3}), head_voting("tag", kTags, {0})});
  EXPECT_EQ(predict_task_labels(nullptr, "crash", ""), kFallbackPrediction);
  // Only flags known ("#brief"), or nothing at all: flags alone never decide.
  EXPECT_EQ(predict_task_labels(&full, "xyzzy", ""), kFallbackPrediction);
  EXPECT_EQ(predict_task_labels(&full, "", ""), kFallbackPrediction);

  // A missing head, or a head without the candidates' words, affects only its own answer.
  const auto tag_only = model_with({head_voting("tag", kTags, {0})});
  // The priority falls back to Medium while the tag still comes from the model.
  EXPECT_EQ(predict_task_labels(&tag_only, "crash", ""), (Prediction{Priority::Medium, SuggestedTag::Bug}));
  // "crash" votes for the class "LOW", yet the priority stays Medium: class names are compared
  // with their case.
  const auto odd_classes = model_with({head_voting("priority", {"LOW", "p1"}, {0}), head_voting("tag", kTags, {0})});
  EXPECT_EQ(predict_task_labels(&odd_classes, "crash", ""), (Prediction{Priority::Medium, SuggestedTag::Bug}));
  // Head names must match exactly too. Neither head is found, so both answers fall back despite
  // the votes.
  const auto misnamed = model_with({head_voting("Priority", kPriorities, {3}), head_voting("tags", kTags, {0})});
  EXPECT_EQ(predict_task_labels(&misnamed, "crash", ""), kFallbackPrediction);
}

TEST(PredictTaskLabels, ReadsClassesByNameInAnyOrder) {
  // Classes stored in another order, with a duplicate name: the first class of a name counts.
  const auto model = model_with({head_voting("priority", {"urgent", "low", "urgent", "medium", "high"}, {2, 0}),
                                 head_voting("tag", {"improvement", "bug", "optimization", "implementation"}, {2, 0})});
  // "crash" votes for class 2, the second "urgent", which is ignored. The priorities then tie and
  // Medium wins.
  EXPECT_EQ(predict_task_labels(&model, "crash", ""), (Prediction{Priority::Medium, SuggestedTag::Optimization}));
  // "fast" votes for class 0, the first "urgent", which does count.
  EXPECT_EQ(predict_task_labels(&model, "fast", ""), (Prediction{Priority::Urgent, SuggestedTag::Improvement}));
}

TEST(SuggestPriorityAndTag, AnswersPlainCasesSensiblyWithTheBuiltInModel) {
  struct Case {
    std::string_view title, description;
    std::optional<Priority> priority;  // none: no expectation
    std::optional<SuggestedTag> tag;
  };
  const Case cases[] = {
      {"App crashes when saving a file", "", std::nullopt, SuggestedTag::Bug},
      {"Make the board load faster", "", std::nullopt, SuggestedTag::Optimization},
      {"Production is down, fix ASAP", "", Priority::Urgent, std::nullopt},
      {"Server outage, customers cannot log in", "", Priority::Urgent, SuggestedTag::Bug},
      {"Security vulnerability in login, patch immediately", "", Priority::Urgent, std::nullopt},
      {"Crash when opening a note", "The app closes as soon as I click a note.", std::nullopt, SuggestedTag::Bug},
      {"The list view is slow with many tasks", "", std::nullopt, SuggestedTag::Optimization},
      {"Reduce memory usage of the sync worker", "", std::nullopt, SuggestedTag::Optimization},
      {"Add a new integration with Slack", "", std::nullopt, SuggestedTag::Implementation},
      {"Implement CSV export for goals", "", std::nullopt, SuggestedTag::Implementation},
      {"Improve the wording of the error dialog", "", std::nullopt, SuggestedTag::Improvement},
      {"Refactor the activity feed code", "", std::nullopt, SuggestedTag::Improvement},
      {"Fix typo in the footer", "", Priority::Low, std::nullopt},
      {"qwzxv", "", Priority::Medium, SuggestedTag::Implementation},
  };
  for (const auto& c : cases) {
    const auto got = suggest_priority_and_tag(c.title, c.description);
    // A row checks just the answers it names, so a change to the built-in model may move the
    // others freely.
    if (c.priority) {
      EXPECT_EQ(json::word_of(got.priority), json::word_of(*c.priority)) << c.title;
    }
    if (c.tag) {
      EXPECT_EQ(tag_word(got.tag), tag_word(*c.tag)) << c.title;
    }
  }
}

}  // namespace
}  // namespace wenlo
