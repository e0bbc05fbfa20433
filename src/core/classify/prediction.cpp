/*
 * Turns a title and description into a priority and a tag by scoring them against two heads of one
 * model. The text becomes a single feature vector that both heads share, and each head's scores
 * are matched to enum values by class word through the candidate tables. The tag table is also
 * read the other way, to give a tag its word. No state is kept between calls.
 */
#include "core/classify/prediction.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "core/classify/features.hpp"

namespace wenlo {
namespace {

template <class Label>
struct Candidate {
  Label label;
  std::string_view word;
};

// Candidates in the order they are tried: on equal scores the earlier one stays.
constexpr std::array<Candidate<Priority>, 4> kPriorityCandidates = {{
    {Priority::Medium, "medium"},
    {Priority::Low, "low"},
    {Priority::High, "high"},
    {Priority::Urgent, "urgent"},
}};
constexpr std::array<Candidate<SuggestedTag>, 4> kTagCandidates = {{
    {SuggestedTag::Implementation, "implementation"},
    {SuggestedTag::Improvement, "improvement"},
    {SuggestedTag::Bug, "bug"},
    {SuggestedTag::Optimization, "optimization"},
}};

template <class Label>
Label best_candidate(const ClassifierModel& model, std::string_view head_name, const FeatureVector& features,
                     std::span<const Candidate<Label>> candidates, Label otherwise) {
  const ClassifierHead* head = head_named(model, head_name);
  if (!head) return otherwise;
  const auto scores = head_logits(*head, model.features.size(), features);
  std::optional<Label> best;
  float best_score = 0;
  for (const auto& candidate : candidates) {
    // Scores come in the head's own class order, so the word's index in classes is also the index
    // of its score. A candidate the head does not list is skipped.
    const auto it = std::find(head->classes.begin(), head->classes.end(), candidate.word);
    if (it == head->classes.end()) continue;
    const float score = scores[static_cast<std::size_t>(it - head->classes.begin())];
    // The first candidate found is taken whatever its score, since scores can all be negative.
    // With medium -0.4, low -0.9 and high -0.4, medium stays, because an equal score is not
    // greater.
    if (!best || score > best_score) {
      best = candidate.label;
      best_score = score;
    }
  }
  return best.value_or(otherwise);
}

template <class Label, std::size_t N>
std::string_view word_of(const std::array<Candidate<Label>, N>& candidates, Label label) {
  for (const auto& candidate : candidates) {
    if (candidate.label == label) return candidate.word;
  }
  // A label outside the table gives an empty view.
  return {};
}

}  // namespace

std::string_view tag_word(SuggestedTag tag) { return word_of(kTagCandidates, tag); }

Prediction predict_task_labels(const ClassifierModel* model, std::string_view title, std::string_view description) {
  if (!model) return kFallbackPrediction;
  const auto features = classifier_features(*model, title, description);
  // Flags alone never decide.
  if (features.recognised_words == 0) return kFallbackPrediction;
  return {
      best_candidate<Priority>(*model, "priority", features, kPriorityCandidates, Priority::Medium),
      best_candidate<SuggestedTag>(*model, "tag", features, kTagCandidates, SuggestedTag::Implementation),
  };
}

Prediction suggest_priority_and_tag(std::string_view title, std::string_view description) {
  return predict_task_labels(builtin_classifier(), title, description);
}

}  // namespace wenlo
