/*
 * Drives text documents through their encoded bytes: a state or update written by one document is
 * loaded into or applied to another, and the resulting texts, and in places the bytes, are
 * compared. Documents seeded with the same text hold the same client-zero items, so an edit made
 * in one finds its neighbours in the other. Where the client id or the place of an insert matters,
 * the tests go through engine(): they take a state vector, insert, and encode against that vector,
 * which gives only what was added since. Malformed input is written out as hex.
 */
#include "core/text/text_document.hpp"

#include <gtest/gtest.h>

#include "core/text/document.hpp"
#include "core/text/text_test_support.hpp"
#include "core/text/utf16.hpp"

namespace wenlo {
namespace {

using text_test::from_hex;

const TextBytes kEmptyState = {0, 0};  // no client sections, no deletions

// Fixes the client id for tests where it decides the order of items or the outcome; id 0 writes as
// the seed does.
TextDocument with_client(std::uint64_t client) { return TextDocument(std::make_unique<text::Document>(client)); }

TEST(DocumentFromText, SeedsAsClientZeroAndEmptyGivesNoItems) {
  EXPECT_EQ(encode_document(document_from_text("")), kEmptyState);
  // Zero bytes load as an empty document, although apply_text_update refuses them as an update.
  auto loaded = load_document({});
  ASSERT_TRUE(loaded);
  EXPECT_EQ(document_text(*loaded), "");
  EXPECT_EQ(encode_document(*loaded), kEmptyState);

  const TextDocument seeded = document_from_text("hello");
  EXPECT_EQ(document_text(seeded), "hello");
  EXPECT_TRUE(update_carries_seed_text(encode_document(seeded)));
  // The same text gives the same state on every device.
  EXPECT_EQ(encode_document(seeded), encode_document(document_from_text("hello")));

  // Same text, but not written as client zero, so its update does not count as carrying the seed.
  // Two documents made this way would not share their items.
  const TextDocument own = document_with_text("hello");
  EXPECT_EQ(document_text(own), "hello");
  EXPECT_FALSE(update_carries_seed_text(encode_document(own)));
}

TEST(SetDocumentText, EndsWithExactlyTheNewTextAndItsUpdateCarriesIt) {
  struct Case {
    const char* from;
    const char* to;
  };
  // The engine takes UTF-16 text, in which 😀 is two units. The emoji and clef cases would show a
  // change cut between the two halves of a pair, and the repeated 😀 gives a comparison several
  // equally good matches.
  const Case cases[] = {
      {"", "abc"},
      {"abc", ""},
      {"the cat sat", "the dog sat"},
      {"a b c", "x b y"},
      {"café au lait", "café au thé"},
      {"a😀b", "a😀c😀b"},
      {"😀😀😀", "😀"},
      {"𝄞 clef and 👍🏽 thumbs", "thumbs 👍🏽 and 𝄞"},
      {"line one\nline two", "line two\nline one\n"},
  };
  for (const auto& c : cases) {
    TextDocument document = document_from_text(c.from);
    // Seeded apart from the document, not copied from it: the update names seed characters as
    // neighbours or as deleted, and it would have to wait in a replica without them.
    TextDocument replica = document_from_text(c.from);
    const auto update = set_document_text(document, c.to);
    ASSERT_TRUE(update) << c.from;
    EXPECT_EQ(document_text(document), c.to);
    ASSERT_TRUE(apply_text_update(replica, *update));
    EXPECT_EQ(document_text(replica), c.to) << c.from << " -> " << c.to;
  }
}

TEST(SetDocumentText, SameTextGivesNoneAndLeavesTheDocument) {
  TextDocument document = document_from_text("unchanged 😀");
  const TextBytes before = encode_document(document);
  EXPECT_FALSE(set_document_text(document, "unchanged 😀"));
  // Equal bytes show that no item and no deletion was recorded, which equal text alone would not
  // prove.
  EXPECT_EQ(encode_document(document), before);
}

TEST(SeededReplicas, EditsMergeWithOneCopyOfTheSeed) {
  TextDocument a = document_from_text("shared words");
  TextDocument b = document_from_text("shared words");
  // Both edits are made before either update is applied, so they are concurrent. Each refers to
  // the seed items that both sides already hold; if the seeds were separate items, "shared words"
  // would appear twice.
  const auto from_a = set_document_text(a, "shared words by A");
  const auto from_b = set_document_text(b, "B: shared words");
  ASSERT_TRUE(apply_text_update(a, *from_b));
  ASSERT_TRUE(apply_text_update(b, *from_a));
  EXPECT_EQ(document_text(a), "B: shared words by A");
  EXPECT_EQ(document_text(b), document_text(a));
}

// Inserts at one place with the same neighbours go in client id order,
// whatever order they arrive in.
TEST(ConcurrentInserts, OrderByClientIdInEveryArrivalOrder) {
  const TextBytes seed = encode_document(document_from_text("ab"));
  std::vector<TextBytes> updates;
  // The ids are out of order on purpose: updates[0] comes from client 7, updates[1] from 3 and
  // updates[2] from 5, so neither the order of making nor the index gives the expected <3><5><7>.
  for (const std::uint64_t client : {7, 3, 5}) {
    TextDocument writer = with_client(client);
    ASSERT_TRUE(apply_text_update(writer, seed));
    // Taken after the seed is applied and before the insert, so the update holds the insert alone.
    const auto before = writer.engine().state_vector();
    writer.engine().insert(1, text::utf8_to_utf16("<" + std::to_string(client) + ">"));
    updates.push_back(writer.engine().encode(before));
  }
  // Must start sorted: next_permutation stops after the last ordering, so only from 0, 1, 2 does
  // the loop see all six.
  std::vector<std::size_t> order = {0, 1, 2};
  do {
    auto document = load_document(seed);
    for (const std::size_t i : order) ASSERT_TRUE(apply_text_update(*document, updates[i]));
    EXPECT_EQ(document_text(*document), "a<3><5><7>b");
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(PendingUpdates, WaitInTheStateUntilWhatTheyNeedArrives) {
  TextDocument writer = document_from_text("start");
  std::vector<TextBytes> updates;
  // The third update deletes text of the first two, the last seed character too.
  for (const char* text : {"start 1", "start 1 2", "star 2", "star 2 3"}) updates.push_back(*set_document_text(writer, text));

  TextDocument document = document_from_text("start");
  // Starts at 1, leaving out updates[0], which added " 1". The later inserts build on it and have
  // to wait.
  for (std::size_t i = 1; i < updates.size(); ++i) ASSERT_TRUE(apply_text_update(document, updates[i]));
  // Only the deletion of what is here already could be applied.
  EXPECT_EQ(document_text(document), "star");
  // The stored state keeps the rest, and the first update completes it after a reload.
  auto reloaded = load_document(encode_document(document));
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(document_text(*reloaded), "star");
  ASSERT_TRUE(apply_text_update(*reloaded, updates[0]));
  EXPECT_EQ(document_text(*reloaded), "star 2 3");
  // The same state vector shows that the waiting items were really taken in, with none left out
  // behind a text that happens to match.
  EXPECT_EQ(reloaded->engine().state_vector(), writer.engine().state_vector());
}

// Parent of an item without origins: the root type named "body".
const std::string kBodyParent = "0104626f6479";

// Spells out deep nesting for the malformed cases below: 70 copies of one level are more than the
// decoder accepts.
std::string repeated(std::string_view hex, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += hex;
  return out;
}

// Each client types after the previous one; delivered last to first, every
// update waits until the very first arrives and then the whole chain goes in.
TEST(PendingUpdates, LongChainsAcrossClientsCompleteAtOnce) {
  constexpr int kClients = 300;
  TextDocument writer = with_client(1);
  std::vector<TextBytes> updates;
  std::u16string expected;
  for (int i = 1; i <= kClients; ++i) {
    TextDocument next = with_client(static_cast<std::uint64_t>(i));
    // Skipped in the first round only, when there is no earlier text to load.
    if (!updates.empty()) {
      ASSERT_TRUE(apply_text_update(next, encode_document(writer)));
    }
    const auto before = next.engine().state_vector();
    // Cycles through the alphabet starting at b: i = 1 gives 'b', 25 gives 'z', 26 gives 'a'.
    const char16_t c = static_cast<char16_t>(u'a' + i % 26);
    // The document holds i - 1 characters here, so this position is its end and the new item
    // follows the previous client's.
    next.engine().insert(static_cast<std::size_t>(i - 1), std::u16string(1, c));
    expected.push_back(c);
    updates.push_back(next.engine().encode(before));
    writer = std::move(next);
  }
  // An id outside 1 to 300, so the receiver is none of the writers. It types nothing itself, which
  // is why its encoding can equal the writer's at the end.
  TextDocument document = with_client(99999);
  for (auto u = updates.rbegin(); u != updates.rend(); ++u) ASSERT_TRUE(apply_text_update(document, *u));
  std::string text;
  text::append_utf8(text, expected);
  EXPECT_EQ(document_text(document), text);
  EXPECT_EQ(encode_document(document), encode_document(writer));
}

TEST(ApplyTextUpdate, MalformedBytesAreUnreadable) {
  const std::string& body = kBodyParent;
  struct Case {
    std::string hex;
    const char* message;
  };
  // The message shows which check refused the bytes, so a case cannot pass by failing for some
  // other reason.
  const Case cases[] = {
      {"", "unexpected end of data"},
      {"01", "unexpected end of data"},
      {"000000", "trailing bytes after the update"},
      {"01ffffffffffffffff7f", "integer out of range"},
      {"0105050000", "unexpected end of data"},  // five structs announced, none there
      {"0101050004" + body + "02c32800", "malformed UTF-8 in a string"},
      {"0101050004" + body + "03eda08000", "malformed UTF-8 in a string"},  // an encoded surrogate
      {"010105000b" + body + "0100", "unknown content type 11"},
      {"0101050004" + body + "0000", "a struct of length zero"},
      {"0101050007" + body + "0900", "unknown shared type 9"},
      {"0101050008" + body + "01" + repeated("7501", 70) + "7e00", "values nested too deeply"},
      {"0101050000ffffffffffffff1f00", "integer out of range"},
  };
  for (const auto& c : cases) {
    TextDocument document = document_from_text("x");
    auto applied = apply_text_update(document, from_hex(c.hex));
    ASSERT_FALSE(applied) << c.hex;
    EXPECT_EQ(applied.error().message(), std::string("unreadable text change: ") + c.message) << c.hex;
    // A refused update must leave no part of itself behind.
    EXPECT_EQ(document_text(document), "x");
  }
}

TEST(ApplyTextUpdate, ItemsPointingAheadOfTheirOwnClientAreRefused) {
  // Client 5, clock 0, origin 5:3: an item after one its author had not made yet.
  TextDocument document = document_from_text("x");
  auto applied = apply_text_update(document, from_hex("01010500840503017800"));
  ASSERT_FALSE(applied);
  // These bytes decode, so the refusal comes while applying and has another prefix than the
  // unreadable ones. Such an item is not kept waiting like a pending one: a client's items go in
  // by clock, so its origin could never arrive first.
  EXPECT_EQ(applied.error().message(), "could not apply a text change: an item refers to a later change of its own client");
}

TEST(MergeTextUpdates, StartsFromStateSeedOrFallback) {
  TextDocument writer = document_from_text("hello");
  // Taken between seed and edit: encoding against it leaves the seed out of later, while whole
  // contains both.
  const auto seed_sv = writer.engine().state_vector();
  set_document_text(writer, "hello world");
  const TextBytes whole = encode_document(writer);
  const TextBytes later = writer.engine().encode(seed_sv);

  struct Case {
    const char* name;
    TextBytes state;
    std::vector<TextBytes> updates;
    const char* text;
    bool changed;
  };
  const Case cases[] = {
      // The update brings the seed itself: the fallback is not seeded twice.
      {"seed in the update", {}, {whole}, "hello world", true},
      // Only later edits: the fallback is seeded first.
      {"later edits only", {}, {later}, "hello world", true},
      {"state already holds it", whole, {later, whole}, "hello world", false},
      {"state and no updates", whole, {}, "hello world", false},
  };
  for (const auto& c : cases) {
    auto merged = merge_text_updates(c.state, "hello", c.updates);
    ASSERT_TRUE(merged) << c.name;
    EXPECT_EQ(merged->text, c.text) << c.name;
    // Measured against the state passed in: an empty state counts as changed once text is merged,
    // while updates that it already holds change nothing.
    EXPECT_EQ(merged->changed, c.changed) << c.name;
    // The merged state has to load without the fallback text, so the seed must be part of it.
    auto reloaded = load_document(merged->state);
    EXPECT_EQ(document_text(*reloaded), c.text) << c.name;
  }
}

TEST(MergeTextUpdates, ReencodingThatMovesTheBytesCountsAsChanged) {
  // "ab" of client 5 as two structs that one struct can hold: same text and
  // state vector after loading, other bytes.
  const TextBytes split = from_hex("0102050004" + kBodyParent + "0161" + "8405000162" + "00");
  auto merged = merge_text_updates(split, "", {});
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->text, "ab");
  EXPECT_TRUE(merged->changed);
  // Merging the new bytes again reports no change, so the re-encoding settles after one pass.
  EXPECT_FALSE(merge_text_updates(merged->state, "", {})->changed);
}

TEST(MergeTextUpdates, FailsOnTheFirstBadUpdate) {
  const TextBytes good = encode_document(document_from_text("fine"));
  // The bad update stands between good ones: what was merged before it is not returned as a
  // partial result.
  auto merged = merge_text_updates({}, "fine", std::vector<TextBytes>{good, {0x01}, good});
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error().message(), "unreadable text change: unexpected end of data");
  // An unreadable state fails in the same way, even with no updates to merge.
  EXPECT_FALSE(merge_text_updates(TextBytes{0x07}, "fine", {}));
}

TEST(UpdateCarriesSeedText, OnlyWhenClientZeroStartsAtClockZero) {
  TextDocument seed_writer = with_client(0);
  seed_writer.engine().insert(0, u"abc");
  // Marks the point after "abc", at clock 3. Encoding against it gives only "d", so client zero is
  // present but does not start at clock zero.
  const auto after_abc = seed_writer.engine().state_vector();
  seed_writer.engine().insert(3, u"d");
  TextDocument other = with_client(5);
  other.engine().insert(0, u"x");
  struct Case {
    const char* name;
    TextBytes update;
    bool carries;
  };
  const Case cases[] = {
      {"undecodable", {0x01, 0x02}, false},
      {"empty document", kEmptyState, false},
      {"seed", encode_document(seed_writer), true},
      {"seed client's later items only", seed_writer.engine().encode(after_abc), false},
      {"other client only", encode_document(other), false},
  };
  for (const auto& c : cases) EXPECT_EQ(update_carries_seed_text(c.update), c.carries) << c.name;
}

}  // namespace
}  // namespace wenlo
