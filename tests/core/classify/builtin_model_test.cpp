/*
 * Pins down the classifier model that is built into the program: the shape of its vocabulary, its
 * two heads with their exact numbers, and the size of its encoding. Replacing the built-in model
 * with differently trained weights means updating the scales and biases here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/classify/classifier_model.hpp"

namespace wenlo {
namespace {

TEST(BuiltinClassifier, HasTheFixedHeadsOverAVocabularyOfWordsStemsPairsAndFlags) {
  const ClassifierModel* model = builtin_classifier();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(builtin_classifier(), model);  // read once, shared

  const auto& features = model->features;
  ASSERT_FALSE(features.empty());
  // Once the list is known to be sorted, equal names must be neighbours, so comparing adjacent
  // entries is enough to find any duplicate.
  EXPECT_TRUE(std::is_sorted(features.begin(), features.end()));
  EXPECT_EQ(std::adjacent_find(features.begin(), features.end()), features.end()) << "a feature is named twice";
  const std::array<std::string_view, 3> flags = {"#brief", "#number", "#shouting"};
  for (const auto& f : features) {
    const bool family = f.starts_with("w:") || f.starts_with("s:") || f.starts_with("p:");
    EXPECT_TRUE(family || std::find(flags.begin(), flags.end(), f) != flags.end()) << f;
  }
  // Number words are all reduced to "#", so this one feature stands for every number in a text.
  EXPECT_TRUE(model->index_of("w:#"));

  struct HeadCase {
    std::string name;
    std::vector<std::string> classes;
    float scale;
    std::vector<float> biases;
  };
  // The order of the classes is part of the expectation, because biases and weights are matched to
  // classes by position. The floats are compared exactly, not within a tolerance.
  const HeadCase heads[] = {
      {"priority", {"low", "medium", "high", "urgent"}, 0.022730745f, {-0.34629685f, 0.34094235f, 0.27939326f, -0.2740386f}},
      {"tag", {"bug", "optimization", "implementation", "improvement"}, 0.027583517f,
       {0.7857069f, -0.18105723f, -0.37820482f, -0.22645749f}},
  };
  ASSERT_EQ(model->heads.size(), std::size(heads));
  for (std::size_t h = 0; h < std::size(heads); ++h) {
    const auto& head = model->heads[h];
    EXPECT_EQ(head.name, heads[h].name);
    EXPECT_EQ(head.classes, heads[h].classes);
    EXPECT_EQ(head.scale, heads[h].scale);
    EXPECT_EQ(head.biases, heads[h].biases);
    // Each class has one weight for every feature, so a head holds classes times features of them.
    EXPECT_EQ(head.weights.size(), head.classes.size() * features.size());
  }
  // The model ends exactly after the tag head's weights.
  EXPECT_EQ(encode_classifier_model(*model).size(), builtin_classifier_bytes().size());
}

}  // namespace
}  // namespace wenlo
