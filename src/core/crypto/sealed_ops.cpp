#include "core/crypto/sealed_ops.hpp"

#include <array>

#include "core/base/try.hpp"
#include "core/crypto/bytes.hpp"
#include "core/crypto/crypto_errors.hpp"
#include "core/crypto/sealing.hpp"
#include "core/json/text.hpp"
#include "core/util/random.hpp"

namespace wenlo {
namespace {

constexpr std::string_view kSealedWord = "sealed";

// Each part as its length in bytes, ":" and its bytes, so that no two
// different lists of parts give the same text.
void append_part(std::string& out, std::string_view part) {
  out += std::to_string(part.size());
  out += ':';
  out += part;
}

// What a batch reuses from entry to entry: the contents' text, sealed where
// it lies, and the associated data. The contents taken out of the entries
// are released together once the batch is sealed: freeing them between one
// entry's ciphertext and the next made the allocator sort its free lists at
// every entry.
struct Scratch {
  std::string text;
  std::string associated;
  std::vector<Contents> spent;
};

// Everything the service relays in the clear and the merge trusts is bound:
// the workspace and op ids, the kind (an update must not become a delete)
// and the clock stamp (a raised clock would win the merge). The service's
// own number comes after sealing and is not bound.
void append_associated_data(std::string& out, const SyncOp& op) {
  out += kOpPrefix;
  append_part(out, op.workspace_id);
  append_part(out, op.id);
  append_part(out, json::word_of(op.op));
  append_part(out, std::to_string(op.at.wall));
  append_part(out, std::to_string(op.at.counter));
  append_part(out, op.at.device);
}

// Seals the entry where it is, so that a batch moves no entry around.
Status seal_in_place(const SecretKey& key, SyncOp& op, XChaChaNonce nonce, Scratch& scratch) {
  if (op.sealed) return fail(invalid_error(crypto_error::kAlreadySealed));
  scratch.text.clear();
  scratch.spent.push_back(Contents{std::move(op.entity), std::move(op.entity_id), std::move(op.fields)});
  json::append_text(scratch.text, scratch.spent.back());
  scratch.associated.clear();
  append_associated_data(scratch.associated, op);
  op.sealed = TRY(encrypt_sealed_in_place(key, nonce, scratch.associated, scratch.text));
  op.entity = kSealedWord;
  op.entity_id = kSealedWord;
  op.fields.clear();
  return {};
}

}  // namespace

std::string op_associated_data(const SyncOp& op) {
  std::string out;
  append_associated_data(out, op);
  return out;
}

Result<SyncOp> seal_op(const SecretKey& key, SyncOp op) {
  std::array<std::uint8_t, kXChaChaNonceSize> nonce;
  secure_random_bytes(nonce);
  Scratch scratch;
  TRY(seal_in_place(key, op, nonce, scratch));
  return op;
}

Result<std::vector<SyncOp>> seal_ops(const SecretKey& key, std::vector<SyncOp> ops) {
  // One draw from the random source for the whole batch's nonces.
  std::vector<std::uint8_t> nonces(ops.size() * kXChaChaNonceSize);
  secure_random_bytes(nonces);
  Scratch scratch;
  scratch.spent.reserve(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const XChaChaNonce nonce(nonces.data() + i * kXChaChaNonceSize, kXChaChaNonceSize);
    TRY(seal_in_place(key, ops[i], nonce, scratch));
  }
  return ops;
}

Result<SyncOp> open_op(const SecretKey& key, SyncOp op) {
  if (!op.sealed) return op;
  const auto plaintext = TRY(decrypt_sealed(key, op_associated_data(op), *op.sealed));
  auto contents = json::from_text<Contents>(json::text_of(plaintext));
  if (!contents) return fail(invalid_error(crypto_error::kCouldNotRead));
  op.entity = std::move(contents->entity);
  op.entity_id = std::move(contents->entity_id);
  op.fields = std::move(contents->fields);
  op.sealed.reset();
  return op;
}

}  // namespace wenlo
