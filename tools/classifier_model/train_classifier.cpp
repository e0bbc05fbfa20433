// wenlo-train-classifier: makes the built-in classifier model from our corpus.
//
//   wenlo-train-classifier <corpus.tsv> <model.wmc>
//
// Picks a vocabulary from the corpus, trains the two heads as multinomial
// logistic regression over the same unit-length feature vectors the
// classifier computes, quantises the weights to signed bytes under each
// head's fixed scale and biases, and writes the model file. Deterministic:
// the same corpus gives the same bytes with the same compiler and C library.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/classify/classifier_model.hpp"
#include "core/classify/features.hpp"
#include "core/classify/prediction.hpp"

namespace {

using wenlo::ClassifierModel;
using wenlo::FeatureVector;

// The heads of the model format: names, classes, scales and biases are fixed.
struct HeadSpec {
  const char* name;
  std::array<const char*, 4> classes;
  float scale;
  std::array<float, 4> biases;
};
constexpr HeadSpec kHeads[] = {
    {"priority", {"low", "medium", "high", "urgent"}, 0.022730745f, {-0.34629685f, 0.34094235f, 0.27939326f, -0.2740386f}},
    {"tag", {"bug", "optimization", "implementation", "improvement"}, 0.027583517f, {0.7857069f, -0.18105723f, -0.37820482f, -0.22645749f}},
};

// How many features of each family the vocabulary may hold, and how many
// tasks a feature must occur in to be kept.
struct Family {
  const char* prefix;
  std::size_t most;
  int min_tasks;
};
constexpr Family kFamilies[] = {{"w:", 877, 1}, {"s:", 400, 1}, {"p:", 520, 1}};
constexpr std::array<const char*, 3> kFlags = {"#brief", "#number", "#shouting"};

constexpr int kIterations = 4000;
constexpr float kLearningRate = 4.0f;
constexpr float kL2 = 1e-3f;

struct Example {
  std::string title;
  std::string description;
  std::array<int, 2> label;  // class index per head
};

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "wenlo-train-classifier: %s\n", message.c_str());
  std::exit(1);
}

int class_index(const HeadSpec& head, const std::string& word) {
  for (std::size_t c = 0; c < head.classes.size(); ++c) {
    if (word == head.classes[c]) return static_cast<int>(c);
  }
  return -1;
}

std::vector<Example> read_corpus(const char* path) {
  std::ifstream in(path);
  if (!in) die(std::string("cannot read ") + path);
  std::vector<Example> examples;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() == 3) fields.emplace_back();
    if (fields.size() != 4) die("line " + std::to_string(number) + ": expected 3 or 4 tab-separated fields");
    Example e{fields[2], fields[3], {class_index(kHeads[0], fields[0]), class_index(kHeads[1], fields[1])}};
    if (e.label[0] < 0 || e.label[1] < 0) die("line " + std::to_string(number) + ": unknown priority or tag");
    examples.push_back(std::move(e));
  }
  return examples;
}

// The most widespread features of each family, then the flags, in byte order.
std::vector<std::string> choose_vocabulary(const std::vector<Example>& examples) {
  std::map<std::string, int> tasks_with;
  for (const auto& e : examples) {
    for (const auto& f : wenlo::extract_features(e.title, e.description)) ++tasks_with[f.name];
  }
  std::set<std::string> chosen(kFlags.begin(), kFlags.end());
  for (const auto& family : kFamilies) {
    std::vector<std::pair<int, std::string>> candidates;
    for (const auto& [name, count] : tasks_with) {
      if (name.starts_with(family.prefix) && count >= family.min_tasks && name.size() <= 255) {
        candidates.emplace_back(count, name);
      }
    }
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    if (candidates.size() > family.most) candidates.resize(family.most);
    for (auto& c : candidates) chosen.insert(std::move(c.second));
  }
  return {chosen.begin(), chosen.end()};
}

// Softmax regression with the head's biases held fixed; weights stay within
// what a signed byte times the scale can express. Classes weigh inversely to
// their frequency so that no class wins by being common.
std::vector<std::int8_t> train_head(const HeadSpec& head, std::size_t head_index, const std::vector<FeatureVector>& x,
                                    const std::vector<Example>& examples, std::size_t feature_count) {
  const std::size_t k = head.classes.size();
  const float low = -128 * head.scale, high = 127 * head.scale;
  std::vector<double> class_count(k, 0);
  for (const auto& e : examples) class_count[static_cast<std::size_t>(e.label[head_index])] += 1;
  std::vector<float> w(k * feature_count, 0.0f), grad(w.size());
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    for (std::size_t i = 0; i < w.size(); ++i) grad[i] = kL2 * w[i];
    for (std::size_t n = 0; n < x.size(); ++n) {
      const auto label = static_cast<std::size_t>(examples[n].label[head_index]);
      const float example_weight = static_cast<float>(examples.size() / (k * class_count[label]) / examples.size());
      std::array<float, 4> p{};
      float largest = -1e30f;
      for (std::size_t c = 0; c < k; ++c) {
        float z = head.biases[c];
        for (const auto& [f, v] : x[n].entries) z += w[c * feature_count + f] * v;
        p[c] = z;
        largest = std::max(largest, z);
      }
      float total = 0;
      for (std::size_t c = 0; c < k; ++c) total += p[c] = std::exp(p[c] - largest);
      for (std::size_t c = 0; c < k; ++c) {
        const float error = (p[c] / total - (c == label ? 1.0f : 0.0f)) * example_weight;
        for (const auto& [f, v] : x[n].entries) grad[c * feature_count + f] += error * v;
      }
    }
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = std::clamp(w[i] - kLearningRate * grad[i], low, high);
  }
  std::vector<std::int8_t> q(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    q[i] = static_cast<std::int8_t>(std::clamp(std::lround(w[i] / head.scale), -128L, 127L));
  }
  return q;
}

ClassifierModel train(const std::vector<Example>& examples) {
  ClassifierModel model = wenlo::make_classifier_model(choose_vocabulary(examples), {});
  std::vector<FeatureVector> x;
  for (const auto& e : examples) x.push_back(wenlo::classifier_features(model, e.title, e.description));
  for (std::size_t h = 0; h < std::size(kHeads); ++h) {
    const auto& spec = kHeads[h];
    wenlo::ClassifierHead head{spec.name, {spec.classes.begin(), spec.classes.end()}, spec.scale,
                               {spec.biases.begin(), spec.biases.end()}, {}};
    head.weights = train_head(spec, h, x, examples, model.features.size());
    model.heads.push_back(std::move(head));
  }
  return model;
}

// Share of examples whose predicted priority and tag match their labels.
std::array<double, 2> accuracy(const ClassifierModel& model, const std::vector<Example>& examples) {
  std::array<double, 2> right{};
  for (const auto& e : examples) {
    const auto p = wenlo::predict_task_labels(&model, e.title, e.description);
    right[0] += wenlo::json::word_of(p.priority) == kHeads[0].classes[static_cast<std::size_t>(e.label[0])];
    right[1] += wenlo::tag_word(p.tag) == kHeads[1].classes[static_cast<std::size_t>(e.label[1])];
  }
  return {right[0] / examples.size(), right[1] / examples.size()};
}

// Five-fold cross-validation: how well the recipe does on tasks it has not seen.
std::array<double, 2> held_out_accuracy(const std::vector<Example>& examples) {
  constexpr std::size_t kFolds = 5;
  std::array<double, 2> sum{};
  for (std::size_t fold = 0; fold < kFolds; ++fold) {
    std::vector<Example> train_part, test_part;
    for (std::size_t i = 0; i < examples.size(); ++i) (i % kFolds == fold ? test_part : train_part).push_back(examples[i]);
    const auto a = accuracy(train(train_part), test_part);
    sum[0] += a[0] / kFolds;
    sum[1] += a[1] / kFolds;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wenlo-train-classifier <corpus.tsv> <model.wmc>\n");
    return 2;
  }
  const auto examples = read_corpus(argv[1]);
  const auto model = train(examples);
  const auto bytes = wenlo::encode_classifier_model(model);

  // The file must read back as the model just made.
  auto check = wenlo::read_classifier_model(bytes);
  if (!check || check->features != model.features) die("the written model does not read back");
  std::ofstream(argv[2], std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  std::map<std::string, int> families;
  for (const auto& f : model.features) ++families[f.starts_with('#') ? "flags" : f.substr(0, 2)];
  std::printf("%zu tasks, %zu features (", examples.size(), model.features.size());
  for (const auto& [family, count] : families) std::printf(" %s %d", family.c_str(), count);
  std::printf(" ), %zu bytes\n", bytes.size());
  const auto seen = accuracy(model, examples);
  const auto unseen = held_out_accuracy(examples);
  std::printf("accuracy on the corpus: priority %.2f, tag %.2f\n", seen[0], seen[1]);
  std::printf("accuracy on held-out tasks (5 folds): priority %.2f, tag %.2f\n", unseen[0], unseen[1]);
  return 0;
}
