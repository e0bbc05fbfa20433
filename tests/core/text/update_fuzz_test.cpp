// Corrupted updates must never crash or corrupt a document: either they are
// refused and the document stays as it was, or they apply and the document
// still encodes into a state that loads, with text that is valid UTF-8.
// (Not necessarily the same text: a corrupted item may contradict what is
// there, say a right neighbour left of its origin, and where it lands then
// depends on the order of integration, as in the reference.)
#include <gtest/gtest.h>

#include <random>

#include "core/text/text_document.hpp"
#include "core/text/text_test_support.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

TEST(CorruptedUpdates, AreRefusedWholeOrApplyConsistently) {
  std::vector<TextBytes> updates;
  for (const auto& session : text_test::fixture("sessions.json")) {
    for (const auto& u : session["updates"]) updates.push_back(text_test::from_base64(u));
    updates.push_back(text_test::from_base64(session["state"]));
  }
  std::mt19937 random(3);
  const TextBytes seed = encode_document(document_from_text("中文字符和 ASCII"));
  for (int round = 0; round < 5000; ++round) {
    TextBytes bytes = updates[random() % updates.size()];
    for (int flips = 1 + static_cast<int>(random() % 3); flips > 0 && !bytes.empty(); --flips) {
      const std::size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
        case 1: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at)); break;
        default: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
      }
    }
    auto document = load_document(seed);
    ASSERT_TRUE(document);
    // A second, intact update first, so that corrupted ones meet a richer document.
    ASSERT_TRUE(apply_text_update(*document, updates[random() % updates.size()]));
    const TextBytes before = encode_document(*document);
    if (!apply_text_update(*document, bytes)) {
      ASSERT_EQ(encode_document(*document), before);
      continue;
    }
    auto reloaded = load_document(encode_document(*document));
    ASSERT_TRUE(reloaded) << reloaded.error().message();
    ASSERT_TRUE(is_valid_utf8(document_text(*document))) << base64_encode(bytes);
    ASSERT_TRUE(is_valid_utf8(document_text(*reloaded))) << base64_encode(bytes);
  }
}

}  // namespace
}  // namespace wenlo
