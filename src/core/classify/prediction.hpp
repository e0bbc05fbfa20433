// The classifier's answer for a new task: a priority and a tag.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/classify/classifier_model.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

enum class SuggestedTag : std::uint8_t { Bug, Optimization, Implementation, Improvement };

// The word the model's "tag" head names this class with.
std::string_view tag_word(SuggestedTag tag);

struct Prediction {
  Priority priority = Priority::Medium;  // never None
  SuggestedTag tag = SuggestedTag::Implementation;

  friend bool operator==(const Prediction&, const Prediction&) = default;
};

// Medium and implementation: the answer without a model, or for a text the model does not know.
inline constexpr Prediction kFallbackPrediction{};

// Never fails: a missing model or head, or a text of unknown words, gives the fallback.
Prediction predict_task_labels(const ClassifierModel* model, std::string_view title, std::string_view description);

// predict_task_labels with the built-in model.
Prediction suggest_priority_and_tag(std::string_view title, std::string_view description);

}  // namespace wenlo
