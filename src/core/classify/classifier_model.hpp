// The task classifier's model: a vocabulary of named features and, per
// question (head), one signed 8-bit weight per class and feature with a
// per-head scale and per-class biases. Binary form "WMC1", little-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/classify/feature_index.hpp"

namespace wenlo {

inline constexpr std::string_view kNotAClassifier = "That is not a Wenlo classifier.";

struct ClassifierHead {
  std::string name;
  std::vector<std::string> classes;
  float scale = 0;
  std::vector<float> biases;          // one per class
  std::vector<std::int8_t> weights;   // class-major: class c, feature f at c * F + f
};

struct ClassifierModel {
  std::vector<std::string> features;  // in index order
  FeatureIndex feature_index;         // over `features`
  std::vector<ClassifierHead> heads;  // in file order

  std::optional<std::uint32_t> index_of(std::string_view feature) const { return feature_index.find(feature, features); }
};

// A model of these features and heads, with its name index (a repeated name
// finds its last place).
ClassifierModel make_classifier_model(std::vector<std::string> features, std::vector<ClassifierHead> heads);

// Reads a model; every malformation fails with Invalid kNotAClassifier.
// Bytes after the last head are not looked at.
Result<ClassifierModel> read_classifier_model(std::span<const std::uint8_t> bytes);

// The binary form that read_classifier_model reads back. Every text must be
// at most 255 bytes, and there are at most 65,535 features, 255 heads and 255
// classes a head.
std::vector<std::uint8_t> encode_classifier_model(const ClassifierModel& model);

// The first head named exactly `name`, or none.
const ClassifierHead* head_named(const ClassifierModel& model, std::string_view name);

// A model read from fixed bytes on first use, once, however many threads ask
// at the same time; later calls share the result without locking. A model
// that cannot be read is reported to `on_error` once and stays none.
class LazyClassifierModel {
 public:
  using ErrorSink = std::function<void(const CoreError&)>;
  LazyClassifierModel(std::span<const std::uint8_t> bytes, ErrorSink on_error)
      : bytes_(bytes), on_error_(std::move(on_error)) {}

  const ClassifierModel* get();

 private:
  std::span<const std::uint8_t> bytes_;
  ErrorSink on_error_;
  std::once_flag once_;
  std::optional<ClassifierModel> model_;
};

// The model built into the program, or none when it could not be read
// (logged once as an error of wenlo_core::classify).
const ClassifierModel* builtin_classifier();

// The bytes of the built-in model as embedded by the build.
std::span<const std::uint8_t> builtin_classifier_bytes();

}  // namespace wenlo
