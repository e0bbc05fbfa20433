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

Result<SyncOp> seal_op_with(const SecretKey& key, SyncOp op, XChaChaNonce nonce) {
  if (op.sealed) return fail(invalid_error(crypto_error::kAlreadySealed));
  const std::string text =
      json::to_text(Contents{std::move(op.entity), std::move(op.entity_id), std::move(op.fields)});
  op.sealed = TRY(encrypt_sealed_with(key, nonce, op_associated_data(op), text_bytes(text)));
  op.entity = kSealedWord;
  op.entity_id = kSealedWord;
  op.fields.clear();
  return op;
}

}  // namespace

// Everything the service relays in the clear and the merge trusts is bound:
// the workspace and op ids, the kind (an update must not become a delete)
// and the clock stamp (a raised clock would win the merge). The service's
// own number comes after sealing and is not bound.
std::string op_associated_data(const SyncOp& op) {
  std::string out(kOpPrefix);
  append_part(out, op.workspace_id);
  append_part(out, op.id);
  append_part(out, json::word_of(op.op));
  append_part(out, std::to_string(op.at.wall));
  append_part(out, std::to_string(op.at.counter));
  append_part(out, op.at.device);
  return out;
}

Result<SyncOp> seal_op(const SecretKey& key, SyncOp op) {
  std::array<std::uint8_t, kXChaChaNonceSize> nonce;
  secure_random_bytes(nonce);
  return seal_op_with(key, std::move(op), nonce);
}

Result<std::vector<SyncOp>> seal_ops(const SecretKey& key, std::vector<SyncOp> ops) {
  // One draw from the random source for the whole batch's nonces.
  std::vector<std::uint8_t> nonces(ops.size() * kXChaChaNonceSize);
  secure_random_bytes(nonces);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const XChaChaNonce nonce(nonces.data() + i * kXChaChaNonceSize, kXChaChaNonceSize);
    ops[i] = TRY(seal_op_with(key, std::move(ops[i]), nonce));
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
