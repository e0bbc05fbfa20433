// Interop with the reference implementation through fixtures it generated,
// so that this runs where node is not installed.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text/text_document.hpp"
#include "core/text/text_test_support.hpp"

namespace wenlo {
namespace {

using text_test::fixture;
using text_test::from_base64;

// Compares text documents with recorded results: what a document says, and where a state is
// recorded also its exact encoding. The tests build a document from a seed text, apply decoded
// updates where the case has them, and check the outcome, including that foreign content is
// refused.
TEST(ReferenceFixtures, SeedIsByteIdentical) {
  for (const auto& c : fixture("seeds.json")) {
    EXPECT_EQ(encode_document(document_from_text(c["text"].get<std::string>())), from_base64(c["state"])) << c["text"];
  }
}

// Updates received late, out of order and twice end in the reference's text
// and in the very bytes the reference encodes.
TEST(ReferenceFixtures, SessionsEndInTheReferenceTextAndBytes) {
  for (const auto& session : fixture("sessions.json")) {
    TextDocument document = document_from_text(session["seed"].get<std::string>());
    for (const auto& update : session["updates"]) ASSERT_TRUE(apply_text_update(document, from_base64(update)));
    EXPECT_EQ(document_text(document), session["text"].get<std::string>());
    EXPECT_EQ(encode_document(document), from_base64(session["state"]));
  }
}

TEST(ReferenceFixtures, ConcurrentInsertsOrderAsInTheReferenceWhateverTheArrival) {
  for (const char* name : {"concurrent.json", "surrogates.json"}) {
    const auto c = fixture(name);
    std::vector<TextBytes> updates;
    for (const auto& u : c["updates"]) updates.push_back(from_base64(u));
    std::vector<std::size_t> order(updates.size());
    // Must begin in ascending order: next_permutation then visits every order and returns false
    // after the last. Four updates already mean 24 documents, so these fixtures have to stay
    // small.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    do {
      // A new document for each order, since one that already holds the updates would prove
      // nothing about the next order.
      TextDocument document = document_from_text(c["seed"].get<std::string>());
      for (const std::size_t i : order) ASSERT_TRUE(apply_text_update(document, updates[i]));
      EXPECT_EQ(document_text(document), c["text"].get<std::string>()) << name;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(ReferenceFixtures, ForeignContentIsRefusedAndLeavesTheDocumentAlone) {
  for (const auto& c : fixture("foreign.json")) {
    TextDocument document = document_from_text("kept");
    // The encoding is compared, not just the text, because it can also show a change that leaves
    // the text the same.
    const TextBytes before = encode_document(document);
    auto applied = apply_text_update(document, from_base64(c["update"]));
    ASSERT_FALSE(applied) << c["name"];
    EXPECT_EQ(applied.error().kind(), ErrorKind::Invalid);
    EXPECT_TRUE(applied.error().message().starts_with("could not apply a text change: ")) << applied.error().message();
    EXPECT_EQ(encode_document(document), before) << c["name"];
  }
}

}  // namespace
}  // namespace wenlo
