/*
 * Checks the binary format of a classifier model, from reading and writing it to loading it lazily
 * from several threads. A tiny handwritten model is the reference: it is read field by field,
 * encoded again, and then cut short or damaged to see that the reader refuses it. The last tests
 * cover the lookup of a head by name and a loader that shares one result between threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/classify/classifier_model.hpp"

namespace wenlo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copying by iterator range keeps the zero bytes inside a model, which a conversion that stops at
// a terminator would lose.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Two features ("w:a", "#x") and one head "h" with classes "p", "q": scale 0.5
// (0x3F000000), biases 1.0 (0x3F800000) and -2.0 (0xC0000000), weights
// q: (1, -1) and p: (127, -128), written out byte by byte.
const std::string_view kTinyModel(
    "WMC1" "\x02\x00"
    "\x03" "w:a" "\x02" "#x"
    "\x01"
    "\x01" "h" "\x02" "\x01" "p" "\x01" "q"
    "\x00\x00\x00\x3F"
    "\x00\x00\x80\x3F" "\x00\x00\x00\xC0"
    "\x7F\x80" "\x01\xFF",
    4 + 2 + 4 + 3 + 1 + 2 + 1 + 2 + 2 + 4 + 8 + 4);

// Every malformation gives the same kind and message, so the label passed as what is the only
// thing that shows which input failed.
void expect_refused(const Bytes& bytes, const std::string& what) {
  const auto model = read_classifier_model(bytes);
  ASSERT_FALSE(model) << what;
  EXPECT_EQ(model.error().kind(), ErrorKind::Invalid) << what;
  EXPECT_EQ(model.error().message(), "That is not a Wenlo classifier.") << what;
}

TEST(ReadClassifierModel, ReadsEveryFieldOfTheFormat) {
  const auto model = read_classifier_model(bytes_of(kTinyModel));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->features, (std::vector<std::string>{"w:a", "#x"}));
  EXPECT_EQ(model->index_of("#x"), 1u);
  EXPECT_EQ(model->index_of("w:b"), std::nullopt);
  ASSERT_EQ(model->heads.size(), 1u);
  const auto& head = model->heads[0];
  EXPECT_EQ(head.name, "h");
  EXPECT_EQ(head.classes, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(head.scale, 0.5f);
  EXPECT_EQ(head.biases, (std::vector<float>{1.0f, -2.0f}));
  // Weights are signed bytes stored class by class: 0x7F and 0x80 read as 127 and -128 for class
  // p, then 0x01 and 0xFF as 1 and -1 for class q.
  EXPECT_EQ(head.weights, (std::vector<std::int8_t>{127, -128, 1, -1}));
  // The encoder writes exactly this layout.
  EXPECT_EQ(encode_classifier_model(*model), bytes_of(kTinyModel));
}

TEST(ReadClassifierModel, ReadsDegenerateButWellFormedModels) {
  // The length is given explicitly because the text contains zero bytes. After the four magic
  // bytes come a two-byte feature count and a one-byte head count, both zero.
  const auto empty = read_classifier_model(bytes_of(std::string_view("WMC1\0\0\0", 7)));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->features.empty());
  EXPECT_TRUE(empty->heads.empty());

  // A head without classes has no biases and no weights.
  const auto classless = read_classifier_model(
      bytes_of(std::string_view("WMC1\x01\x00\x03w:a\x01\x04none\x00\x00\x00\x80\x3F", 21)));
  // The head still carries its scale although it has no classes, so the data ends right after
  // those four bytes.
  ASSERT_TRUE(classless);
  ASSERT_EQ(classless->heads.size(), 1u);
  EXPECT_EQ(classless->heads[0].name, "none");
  EXPECT_TRUE(classless->heads[0].classes.empty());
  EXPECT_TRUE(classless->heads[0].weights.empty());

  // Bytes after the last head are not looked at.
  EXPECT_TRUE(read_classifier_model(bytes_of(std::string(kTinyModel) + "trailing")));
}

TEST(ReadClassifierModel, RefusesEveryMalformation) {
  expect_refused({}, "nothing");
  expect_refused(bytes_of("WMC"), "three bytes");
  expect_refused(bytes_of(std::string("wmc1") + std::string(kTinyModel.substr(4))), "lower-case magic");
  expect_refused(bytes_of(std::string("WMC2") + std::string(kTinyModel.substr(4))), "another magic");
  // Cut anywhere: counts, texts, the scale, the biases and the weights of the last head.
  for (std::size_t length = 0; length < kTinyModel.size(); ++length) {
    expect_refused(bytes_of(kTinyModel.substr(0, length)), "cut at " + std::to_string(length));
  }
  struct Case {
    std::size_t at;
    std::string what;
  };
  // Bytes that break UTF-8 in a feature name, the head name and a class name.
  const Case not_utf8[] = {{7, "feature name"}, {15, "head name"}, {18, "class name"}};
  for (const auto& c : not_utf8) {
    auto bytes = bytes_of(kTinyModel);
    // 0xC3 opens a two-byte UTF-8 character, but no continuation byte follows it within the name.
    // The lengths are untouched, so only the text check can refuse the model. Offset 7 is the "w"
    // of the first feature, after four magic bytes, two count bytes and one length byte.
    bytes[c.at] = 0xC3;
    expect_refused(bytes, c.what);
  }
}

TEST(HeadNamed, FindsTheFirstHeadWithExactlyThatName) {
  ClassifierHead first{"tag", {"a"}, 1, {0}, {}};
  ClassifierHead second{"tag", {"b"}, 1, {0}, {}};
  // Two heads share the name "tag" with different classes, so the class list shows which of them
  // was found.
  const auto model = make_classifier_model({}, {ClassifierHead{"priority", {}, 1, {}, {}}, first, second});
  ASSERT_NE(head_named(model, "tag"), nullptr);
  EXPECT_EQ(head_named(model, "tag")->classes, std::vector<std::string>{"a"});
  EXPECT_EQ(head_named(model, "Tag"), nullptr);
  EXPECT_EQ(head_named(model, "tag "), nullptr);
}

TEST(LazyClassifierModel, ReadsOnceForAllThreadsAndReportsAFailureOnce) {
  const auto good = bytes_of(kTinyModel);
  const auto bad = bytes_of("WMC");
  struct Case {
    const Bytes* bytes;
    bool readable;
  };
  // The failing model goes through the same steps as the good one, because a failure must also be
  // remembered and not tried again by each caller.
  for (const auto& c : {Case{&good, true}, Case{&bad, false}}) {
    // The counter is atomic because the report may come from whichever thread does the reading.
    std::atomic<int> reports = 0;
    LazyClassifierModel lazy(*c.bytes, [&](const CoreError& e) {
      EXPECT_EQ(e.message(), "That is not a Wenlo classifier.");
      ++reports;
    });
    std::vector<const ClassifierModel*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only to its own slot, and the slots are read after all threads are
    // joined, so the results need no lock.
    for (auto& s : seen) threads.emplace_back([&s, &lazy] { s = lazy.get(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, seen[0]);
    // A further call after the threads have finished must return the same pointer, or null again
    // for the bad model, without adding a report.
    EXPECT_EQ(lazy.get(), seen[0]);
    EXPECT_EQ(seen[0] != nullptr, c.readable);
    EXPECT_EQ(reports, c.readable ? 0 : 1);
  }
}

}  // namespace
}  // namespace wenlo
