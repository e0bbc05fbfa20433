// What the classifier sees of a task: named features of its words, word
// stems, neighbouring word pairs and a few flags about the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/classify/classifier_model.hpp"

namespace wenlo {

struct NamedFeature {
  std::string name;  // "w:<word>", "s:<first five characters>", "p:<a>_<b>" or "#<flag>"
  float value = 0;
};

struct FeatureVector {
  std::vector<std::pair<std::uint32_t, float>> entries;  // sorted by index, unit length
  std::size_t recognised_words = 0;                      // known features not beginning with "#"
};

// The text with markup removed: a tag becomes one space; an unclosed tag drops the rest.
std::string strip_tags(std::string_view text);

// Maximal runs of alphanumeric characters, lower-cased; an all-numeric run is "#".
std::vector<std::string> classifier_words(std::string_view text);

// Every feature of a title and description with its value 1 + ln(summed
// weight), title words weighing 2 and body words 1; in no particular order.
std::vector<NamedFeature> extract_features(std::string_view title, std::string_view description);

// The features the model knows, by index, normalised to unit length.
FeatureVector classifier_features(const ClassifierModel& model, std::string_view title, std::string_view description);

// One score per class of `head`, in class order.
std::vector<float> head_logits(const ClassifierHead& head, std::size_t feature_count, const FeatureVector& features);

}  // namespace wenlo
