/*
 * Checks that seal_op hides what a change says while the parts a service needs stay readable, and
 * that open_op brings the change back. The readable parts go through op_associated_data into the
 * encryption, so altering one of them later makes opening fail. seal_ops does the same for a list,
 * and the last test works directly on encrypt_sealed and decrypt_sealed. A failed opening gives
 * the same sentence in each case here, whatever the cause.
 */
#include "core/crypto/sealed_ops.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "core/crypto/sealing.hpp"
#include "core/crypto/wrapping.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "crypto_test_support.hpp"

namespace wenlo {
namespace {

using crypto_test::filled_key;
using crypto_test::message_of;

// The op most tests start from. Its second field holds a nested value with a null, a non-ASCII
// letter and keys out of alphabetical order, so a round trip has to keep more than plain strings.
SyncOp update_op() {
  auto op = json::from_text<SyncOp>(
      R"({"seq":41,"id":"op-1","workspaceId":"ws-1","entity":"issues","entityId":"iss-1","op":"update",)"
      R"("fields":[{"field":"title","value":"Call the bank","at":{"wall":1700000000000,"counter":2,"device":"dev-a"}},)"
      R"({"field":"labels","value":{"b":[1,null],"a":"é"},"at":{"wall":1700000000000,"counter":2,"device":"dev-a"}}],)"
      R"("at":{"wall":1700000000000,"counter":2,"device":"dev-a"}})");
  EXPECT_TRUE(op) << op.error().text();
  return *op;
}

TEST(SealedOp, HidesTheContentsAndKeepsWhatTheServiceNeeds) {
  const SecretKey key = filled_key(1);
  const SyncOp op = update_op();
  const auto sealed = seal_op(key, op);
  ASSERT_TRUE(sealed);
  // The entity and its id are replaced by a fixed word, since they would tell what was changed.
  EXPECT_EQ(sealed->entity, "sealed");
  EXPECT_EQ(sealed->entity_id, "sealed");
  EXPECT_TRUE(sealed->fields.empty());
  ASSERT_TRUE(sealed->sealed);
  // Base64 turns the 24 nonce bytes into 24 / 3 * 4 = 32 characters, without padding.
  EXPECT_EQ(sealed->sealed->nonce.size(), 32u);
  // The search covers the whole JSON text, so a title left in any member would be found.
  EXPECT_EQ(json::to_text(*sealed).find("Call the bank"), std::string::npos);
  EXPECT_EQ(std::tie(sealed->seq, sealed->id, sealed->workspace_id, sealed->op, sealed->at),
            std::tie(op.seq, op.id, op.workspace_id, op.op, op.at));

  // Through its JSON text, as it travels, and back.
  const auto travelled = json::from_text<SyncOp>(json::to_text(*sealed));
  ASSERT_TRUE(travelled);
  const auto opened = open_op(key, *travelled);
  ASSERT_TRUE(opened) << opened.error().message();
  // The whole op is compared, so the entity, its id and the fields must have come back from the
  // sealed part.
  EXPECT_EQ(*opened, op);
}

TEST(SealedOp, OpensOnlyWithTheReadablePartsItWasSealedWith) {
  const SecretKey key = filled_key(1);
  const auto sealed = seal_op(key, update_op());
  ASSERT_TRUE(sealed);
  struct Case {
    const char* what;
    std::function<void(SyncOp&)> change;
  };
  const Case cases[] = {
      {"workspace id", [](SyncOp& op) { op.workspace_id = "ws-2"; }},
      {"op id", [](SyncOp& op) { op.id = "op-2"; }},
      // A service must not turn an update into a delete...
      {"op kind", [](SyncOp& op) { op.op = OpKind::Delete; }},
      // ...nor raise the clock so that the change wins the merge.
      {"clock wall", [](SyncOp& op) { op.at.wall += 1; }},
      {"clock counter", [](SyncOp& op) { op.at.counter += 1; }},
      {"clock device", [](SyncOp& op) { op.at.device = "dev-b"; }},
  };
  for (const auto& c : cases) {
    // Each case alters its own copy, so one changed part alone has to cause the failure.
    SyncOp changed = *sealed;
    c.change(changed);
    EXPECT_EQ(message_of(open_op(key, changed)), "Could not read that.") << c.what;
  }
  // The service's own number is not bound: it is given after sealing.
  SyncOp renumbered = *sealed;
  renumbered.seq = 99;
  EXPECT_TRUE(open_op(key, renumbered));
  // A wrong key reads the same as an altered op: the message does not tell them apart.
  EXPECT_EQ(message_of(open_op(filled_key(2), *sealed)), "Could not read that.");
}

// Other devices seal and open with the same text: it must never drift.
TEST(SealedOp, AssociatedDataIsThePrefixAndEachReadablePartWithItsLength) {
  // After the prefix each part is its length, a colon and its text: 4:ws-1, 4:op-1, 6:update,
  // 13:1700000000000, 1:2 and 5:dev-a. The entity and the fields are left out because sealing
  // replaces them; the opening side could not compute the same text with them in.
  EXPECT_EQ(op_associated_data(update_op()), "wenlo/v1/ops/4:ws-14:op-16:update13:17000000000001:25:dev-a");
  SyncOp op = update_op();
  op.workspace_id = "é";
  op.op = OpKind::Delete;
  op.at = Hlc{-5, 4294967295u, ""};
  // Lengths count bytes and not letters: "é" is two bytes in UTF-8, so it gives 2:é. The minus
  // sign counts as well (2:-5), and an empty device still leaves its 0: in place.
  EXPECT_EQ(op_associated_data(op), "wenlo/v1/ops/2:é4:op-16:delete2:-510:42949672950:");
}

TEST(SealedOp, ReadablePartsCannotBeShiftedFromOneToAnother) {
  const SecretKey key = filled_key(1);
  SyncOp op = update_op();
  op.workspace_id = "ws/1";
  op.id = "op";
  const auto sealed = seal_op(key, op);
  ASSERT_TRUE(sealed);
  SyncOp shifted = *sealed;
  // Joined by a slash, both versions would read ws/1/op. With lengths they differ: 4:ws/1 and 2:op
  // against 2:ws and 4:1/op.
  shifted.workspace_id = "ws";
  shifted.id = "1/op";
  EXPECT_EQ(message_of(open_op(key, shifted)), "Could not read that.");
  EXPECT_NE(op_associated_data(*sealed), op_associated_data(shifted));
}

TEST(SealedOp, RefusesSealingTwiceAndABatchStopsAtTheFirstFailure) {
  const SecretKey key = filled_key(1);
  const auto once = seal_op(key, update_op());
  ASSERT_TRUE(once);
  EXPECT_EQ(message_of(seal_op(key, *once)), "That change is already sealed.");

  const auto batch = seal_ops(key, {update_op(), update_op()});
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->size(), 2u);
  // The two ops are equal, yet each gets its own nonce. Using one nonce twice under the same key
  // would expose how the two texts relate.
  EXPECT_NE((*batch)[0].sealed->nonce, (*batch)[1].sealed->nonce);
  // The first op could be sealed, but the caller gets the error and no partial list.
  EXPECT_EQ(message_of(seal_ops(key, {update_op(), *once, update_op()})), "That change is already sealed.");
}

// A batch seals its entries one after another through the same buffers: a
// long entry followed by shorter ones, and the other way round, must each
// open to exactly their own contents under their own readable parts.
TEST(SealedOp, EveryEntryOfABatchOpensToItsOwnContents) {
  const SecretKey key = filled_key(1);
  // Entry 1 follows a much longer one and entry 5 a much shorter one, so bytes left over from the
  // entry before, or a length that was not updated, would show.
  const std::size_t title_sizes[] = {3000, 10, 0, 700, 1, 5000};
  std::vector<SyncOp> batch;
  for (std::size_t i = 0; i < std::size(title_sizes); ++i) {
    SyncOp op = update_op();
    // A separate id gives each entry its own associated data, so a seal paired with the wrong op
    // does not open.
    op.id = "op-" + std::to_string(i);
    op.entity_id = std::string(i + 1, 'e');
    // Each entry has its own letter as well as its own length, so mixed-up contents cannot compare
    // equal.
    op.fields[0].value = std::string(title_sizes[i], static_cast<char>('a' + i));
    // This must stay after the line above, which writes to fields[0]. Entry 2 then covers an op
    // with no fields at all.
    if (i == 2) op.fields.clear();
    batch.push_back(std::move(op));
  }
  const auto sealed = seal_ops(key, batch);
  ASSERT_TRUE(sealed);
  ASSERT_EQ(sealed->size(), batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const auto opened = open_op(key, (*sealed)[i]);
    ASSERT_TRUE(opened) << i << ": " << opened.error().message();
    EXPECT_EQ(*opened, batch[i]) << i;
  }
}

// An empty batch draws no bytes: the random source must not be handed the
// null buffer of an empty list.
TEST(SealedOp, AnEmptyBatchSealsToAnEmptyBatch) {
  const auto batch = seal_ops(filled_key(1), {});
  ASSERT_TRUE(batch);
  EXPECT_TRUE(batch->empty());
}

TEST(SealedOp, AnOpWithoutASealOpensAsItIs) {
  const SyncOp op = update_op();
  // With no seal there is nothing to decrypt, so the op comes back equal and not as an error.
  const auto opened = open_op(filled_key(1), op);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, op);
}

TEST(SealedOp, RefusesASealThatDoesNotHoldContents) {
  const SecretKey key = filled_key(1);
  SyncOp op = update_op();
  for (std::string_view plaintext : {"not json", R"({"entity":"issues"})", "[]"}) {
    // The text is encrypted with the right key and associated data, so decryption succeeds and the
    // refusal has to come from reading the contents: no JSON, an object that lacks members, and an
    // array.
    op.sealed = *encrypt_sealed(key, op_associated_data(op), std::span(reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size()));
    EXPECT_EQ(message_of(open_op(key, op)), "Could not read that.") << plaintext;
  }
}

TEST(Sealed, RefusesAShortNonceBeforeLookingAtTheCiphertext) {
  const SecretKey key = filled_key(1);
  const std::vector<std::uint8_t> plaintext{1, 2, 3};
  const auto good = encrypt_sealed(key, "aad", plaintext);
  ASSERT_TRUE(good);
  struct Case {
    const char* what;
    Sealed sealed;
  };
  // Each row spoils one part of a good seal, except the second, which spoils both. Cutting the
  // nonce to 31 characters or adding one to the ciphertext breaks Base64's groups of four, and 15
  // bytes are one fewer than the tag needs.
  const Case cases[] = {
      {"a 12-byte nonce", {base64_encode(std::string(12, 'n')), good->ciphertext}},
      {"a 12-byte nonce and a ciphertext that is not Base64", {base64_encode(std::string(12, 'n')), "%%%"}},
      {"a nonce that is not Base64", {"nonce", good->ciphertext}},
      {"an unpadded nonce", {good->nonce.substr(0, 31), good->ciphertext}},
      {"a ciphertext that is not Base64", {good->nonce, good->ciphertext + "x"}},
      {"a ciphertext shorter than a tag", {good->nonce, base64_encode(std::string(15, 'c'))}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(decrypt_sealed(key, "aad", c.sealed)), "Could not read that.") << c.what;
  }
  EXPECT_EQ(message_of(decrypt_sealed(key, "aae", *good)), "Could not read that.");
  // The unchanged seal opens, which shows that the refusals above come from the changes and not
  // from a bad starting value.
  const auto opened = decrypt_sealed(key, "aad", *good);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, plaintext);
}

}  // namespace
}  // namespace wenlo
