/*
 * Reads and writes the classifier's binary form and hands out the built-in model. Reading passes
 * one Cursor front to back through the header, the feature names and the heads; any failed take
 * gives an empty optional, which read_classifier_model turns into a single error. Nothing in the
 * bytes marks where a field starts, so the encoder and the readers must keep the same field order.
 * builtin_classifier() does this work on its first call and afterwards returns the same result.
 */
#include "core/classify/classifier_model.hpp"

#include <bit>
#include <cstdio>
#include <cstring>

#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

// A cursor over the model bytes; every take checks that enough bytes remain.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::span<const std::uint8_t>> take(std::size_t n) {
    // Compares with what is left instead of adding n to pos_, which could wrap; pos_ never passes
    // the end, so the subtraction cannot.
    if (bytes_.size() - pos_ < n) return std::nullopt;
    auto part = bytes_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  std::optional<std::uint8_t> u8() {
    auto b = take(1);
    return b ? std::optional((*b)[0]) : std::nullopt;
  }
  std::optional<std::uint16_t> u16() {
    auto b = take(2);
    if (!b) return std::nullopt;
    // The low byte comes first: 0x34 0x12 reads as 0x1234.
    return static_cast<std::uint16_t>((*b)[0] | ((*b)[1] << 8));
  }
  std::optional<float> f32() {
    auto b = take(4);
    if (!b) return std::nullopt;
    const std::uint32_t bits = static_cast<std::uint32_t>((*b)[0]) | (static_cast<std::uint32_t>((*b)[1]) << 8) |
                               (static_cast<std::uint32_t>((*b)[2]) << 16) | (static_cast<std::uint32_t>((*b)[3]) << 24);
    return std::bit_cast<float>(bits);
  }
  // A length byte, then that many bytes of UTF-8.
  std::optional<std::string> text() {
    auto length = u8();
    if (!length) return std::nullopt;
    auto b = take(*length);
    if (!b) return std::nullopt;
    std::string s(reinterpret_cast<const char*>(b->data()), b->size());
    if (!is_valid_utf8(s)) return std::nullopt;
    return s;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

std::optional<ClassifierHead> read_head(Cursor& in, std::size_t feature_count) {
  ClassifierHead head;
  auto name = in.text();
  auto class_count = in.u8();
  if (!name || !class_count) return std::nullopt;
  head.name = std::move(*name);
  for (unsigned c = 0; c < *class_count; ++c) {
    auto class_name = in.text();
    if (!class_name) return std::nullopt;
    head.classes.push_back(std::move(*class_name));
  }
  auto scale = in.f32();
  if (!scale) return std::nullopt;
  head.scale = *scale;
  for (unsigned c = 0; c < *class_count; ++c) {
    auto bias = in.f32();
    if (!bias) return std::nullopt;
    head.biases.push_back(*bias);
  }
  // Weights have no count of their own: 3 classes and 1,000 features mean 3,000 bytes. Taking them
  // before reserving means a wrong count fails without a large allocation.
  auto weights = in.take(std::size_t{*class_count} * feature_count);
  if (!weights) return std::nullopt;
  head.weights.reserve(weights->size());
  // The bytes are two's complement, so 0xFF becomes -1.
  for (std::uint8_t w : *weights) head.weights.push_back(static_cast<std::int8_t>(w));
  return head;
}

std::optional<ClassifierModel> read_model(std::span<const std::uint8_t> bytes) {
  Cursor in(bytes);
  auto magic = in.take(4);
  if (!magic || std::memcmp(magic->data(), "WMC1", 4) != 0) return std::nullopt;
  auto feature_count = in.u16();
  if (!feature_count) return std::nullopt;
  std::vector<std::string> features;
  features.reserve(*feature_count);
  for (unsigned f = 0; f < *feature_count; ++f) {
    auto name = in.text();
    if (!name) return std::nullopt;
    features.push_back(std::move(*name));
  }
  auto head_count = in.u8();
  if (!head_count) return std::nullopt;
  std::vector<ClassifierHead> heads;
  for (unsigned h = 0; h < *head_count; ++h) {
    // Each head's weight block is sized by the feature count, so the feature list must be complete
    // before any head is read.
    auto head = read_head(in, features.size());
    if (!head) return std::nullopt;
    heads.push_back(std::move(*head));
  }
  return make_classifier_model(std::move(features), std::move(heads));
}

void put_u8(std::vector<std::uint8_t>& out, std::size_t v) { out.push_back(static_cast<std::uint8_t>(v)); }

void put_f32(std::vector<std::uint8_t>& out, float f) {
  const auto bits = std::bit_cast<std::uint32_t>(f);
  // Shifting writes the low byte first whatever the machine's own byte order: 1.0 is 0x3F800000
  // and goes out as 00 00 80 3F.
  for (int shift = 0; shift < 32; shift += 8) put_u8(out, (bits >> shift) & 0xFF);
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  // put_u8 keeps only the low 8 bits, hence the 255-byte limit on texts; a length of 256 would be
  // written as 0.
  put_u8(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

void log_unreadable_builtin(const CoreError& error) {
  // Until the programs install a logger, the event goes to standard error in its structured form.
  std::fprintf(stderr, "ERROR wenlo_core::classify: the built-in classifier could not be read error=\"%s\"\n",
               error.message().c_str());
}

}  // namespace

ClassifierModel make_classifier_model(std::vector<std::string> features, std::vector<ClassifierHead> heads) {
  ClassifierModel model;
  model.features = std::move(features);
  model.heads = std::move(heads);
  // Built from model.features because the parameter has been moved from. Lookups use the index
  // together with that list, so a change to the features needs a new index.
  model.feature_index = FeatureIndex(model.features);
  return model;
}

std::vector<std::uint8_t> encode_classifier_model(const ClassifierModel& model) {
  std::vector<std::uint8_t> out{'W', 'M', 'C', '1'};
  // The feature count is written low byte first: 300 goes out as 0x2C 0x01.
  put_u8(out, model.features.size() & 0xFF);
  put_u8(out, model.features.size() >> 8);
  for (const auto& feature : model.features) put_text(out, feature);
  put_u8(out, model.heads.size());
  for (const auto& head : model.heads) {
    put_text(out, head.name);
    // The reader derives the number of biases and weights from this count, so a head must hold one
    // bias per class and classes times features weights, or later fields are read from the wrong
    // place.
    put_u8(out, head.classes.size());
    for (const auto& name : head.classes) put_text(out, name);
    put_f32(out, head.scale);
    for (float bias : head.biases) put_f32(out, bias);
    const auto* weights = reinterpret_cast<const std::uint8_t*>(head.weights.data());
    out.insert(out.end(), weights, weights + head.weights.size());
  }
  return out;
}

Result<ClassifierModel> read_classifier_model(std::span<const std::uint8_t> bytes) {
  auto model = read_model(bytes);
  if (!model) return fail(invalid_error(kNotAClassifier));
  return std::move(*model);
}

const ClassifierHead* head_named(const ClassifierModel& model, std::string_view name) {
  for (const auto& head : model.heads) {
    // The pointer refers into the model's own vector, so it is valid only while the model lives
    // and its heads are not changed.
    if (head.name == name) return &head;
  }
  return nullptr;
}

const ClassifierModel* LazyClassifierModel::get() {
  // Threads arriving during the first read wait for it to finish. The bytes are only viewed, so
  // they must stay valid until then.
  std::call_once(once_, [this] {
    auto model = read_classifier_model(bytes_);
    if (model) {
      model_ = std::move(*model);
    } else if (on_error_) {
      // The sink runs inside call_once, so it must not call get() on this same object.
      on_error_(model.error());
    }
  });
  return model_ ? &*model_ : nullptr;
}

const ClassifierModel* builtin_classifier() {
  // A function-local static is built once even when threads race, and it lives until the program
  // exits, so callers may keep the pointer.
  static LazyClassifierModel builtin(builtin_classifier_bytes(), log_unreadable_builtin);
  return builtin.get();
}

}  // namespace wenlo
