// The cryptography from the shell, for checks against other implementations:
// one JSON object in, one out, every byte string as padded standard Base64.
// With --lines, each line of standard input is one request and gets one
// answer line, so that many cases need one process.
#include <algorithm>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "core/base/try.hpp"
#include "core/crypto/bytes.hpp"
#include "core/crypto/crypto_errors.hpp"
#include "core/crypto/hkdf.hpp"
#include "core/crypto/sealed_ops.hpp"
#include "core/crypto/sealing.hpp"
#include "core/crypto/wrapping.hpp"
#include "core/crypto/x25519.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/sync.hpp"
#include "core/util/base64.hpp"
#include "online/client/browser_sign_in.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

namespace {

using wenlo::Result;
using wenlo::SecretKey;
using Bytes = std::vector<std::uint8_t>;
namespace crypto_error = wenlo::crypto_error;

constexpr const char* kCryptoUsage = "crypto x25519|hkdf|seal|open|seal-op|open-op|wrap|unwrap|pkce [--lines]";

std::unexpected<wenlo::CoreError> refuse(std::string_view sentence) { return wenlo::fail(wenlo::invalid_error(sentence)); }

// A key that is absent and one that is null fail alike. The pointer answered points into `in`, so
// it is good only while the request lives.
Result<const wenlo::json::Value*> member(const wenlo::json::Value& in, const char* key) {
  const auto it = in.find(key);
  if (it == in.end() || it->is_null()) return refuse(std::string("missing key ") + key);
  return &*it;
}

Result<std::string> text_of(const wenlo::json::Value& in, const char* key) {
  const auto* v = TRY(member(in, key));
  if (!v->is_string()) return refuse(std::string(key) + " must be a text");
  return v->get<std::string>();
}

Result<Bytes> bytes_of(const wenlo::json::Value& in, const char* key) {
  return wenlo::decode_base64(TRY(text_of(in, key)));
}

// 32 bytes as a key; anything else fails with the sentence given.
Result<SecretKey> key_of(const wenlo::json::Value& in, const char* key, std::string_view sentence) {
  auto bytes = TRY(bytes_of(in, key));
  // The size is checked before the span is made, because a span of fixed extent over any other
  // number of bytes is undefined behaviour.
  if (bytes.size() != SecretKey::kSize) return refuse(sentence);
  SecretKey out(std::span<const std::uint8_t, SecretKey::kSize>(bytes.data(), SecretKey::kSize));
  // The vector is a second copy of the key. It is wiped only once `out` has been built from it.
  wenlo::wipe(bytes);
  return out;
}

// Reads the record under `key`; a reader's failure gets the key in front, as in `op: ...`, so the
// caller sees which part of the request was wrong.
template <class T>
Result<T> record_of(const wenlo::json::Value& in, const char* key) {
  auto record = wenlo::json::from_value<T>(*TRY(member(in, key)));
  if (!record) return refuse(std::string(key) + ": " + record.error().text());
  return std::move(*record);
}

std::string base64_of(std::string_view text) { return wenlo::base64_encode(text); }

Result<wenlo::json::Value> run_x25519(const wenlo::json::Value& in) {
  const SecretKey scalar = TRY(key_of(in, "scalar", crypto_error::kInvalidDeviceKey));
  const SecretKey point = TRY(key_of(in, "point", crypto_error::kInvalidDeviceKey));
  const auto out = wenlo::x25519(scalar, point.bytes());
  // The same sentence answers a key of the wrong size and a pair that x25519 gives no result for.
  if (!out) return refuse(crypto_error::kInvalidDeviceKey);
  return wenlo::json::Value{{"out", wenlo::base64_encode(out->bytes())}};
}

Result<wenlo::json::Value> run_hkdf(const wenlo::json::Value& in) {
  const Bytes ikm = TRY(bytes_of(in, "ikm"));
  const Bytes salt = TRY(bytes_of(in, "salt"));
  const Bytes info = TRY(bytes_of(in, "info"));
  const auto* length = TRY(member(in, "length"));
  if (!length->is_number_unsigned()) return refuse("length must be a whole number");
  // HKDF gives at most 255 blocks; larger lengths are refused before anything is made.
  constexpr std::size_t kMostBytes = 255 * 32;
  const auto size = length->get<std::uint64_t>();
  // The limit is 8160 bytes, and `min` keeps a huge length from being allocated. A length of 8160
  // is derived in full; 8161 makes a buffer of 8160 bytes and is then refused by the first half of
  // the condition, so hkdf_sha256 does not run.
  Bytes okm(std::min<std::uint64_t>(size, kMostBytes));
  if (size > kMostBytes || !wenlo::hkdf_sha256(okm, ikm, salt, info)) return refuse(crypto_error::kCouldNotDerive);
  return wenlo::json::Value{{"okm", wenlo::base64_encode(okm)}};
}

Result<wenlo::json::Value> run_seal(const wenlo::json::Value& in) {
  const SecretKey key = TRY(key_of(in, "key", crypto_error::kCouldNotEncrypt));
  const Bytes plaintext = TRY(bytes_of(in, "plaintext"));
  const Bytes aad = TRY(bytes_of(in, "aad"));
  const std::string associated(aad.begin(), aad.end());
  std::optional<wenlo::Sealed> sealed;
  // A nonce given makes the result repeatable, for comparing with a known ciphertext; an absent or
  // null one leaves the choice to encrypt_sealed. Whoever passes a nonce must not use it twice
  // with one key for different texts.
  if (in.contains("nonce") && !in["nonce"].is_null()) {
    const Bytes nonce = TRY(bytes_of(in, "nonce"));
    // The length is checked here because the nonce below is built from a bare pointer and a size.
    if (nonce.size() != wenlo::kXChaChaNonceSize) return refuse(crypto_error::kCouldNotEncrypt);
    sealed = TRY(wenlo::encrypt_sealed_with(key, wenlo::XChaChaNonce(nonce.data(), nonce.size()), associated, plaintext));
  } else {
    sealed = TRY(wenlo::encrypt_sealed(key, associated, plaintext));
  }
  // Both parts of a Sealed are already texts, as run_open builds one straight from the request's
  // texts, so they are not encoded again.
  return wenlo::json::Value{{"nonce", sealed->nonce}, {"ciphertext", sealed->ciphertext}};
}

Result<wenlo::json::Value> run_open(const wenlo::json::Value& in) {
  const SecretKey key = TRY(key_of(in, "key", crypto_error::kCouldNotRead));
  const wenlo::Sealed sealed{TRY(text_of(in, "nonce")), TRY(text_of(in, "ciphertext"))};
  // The associated data arrives as Base64 but is used as raw bytes. It must equal what was given
  // when sealing, or the decryption fails.
  const Bytes aad = TRY(bytes_of(in, "aad"));
  const Bytes plaintext = TRY(wenlo::decrypt_sealed(key, std::string(aad.begin(), aad.end()), sealed));
  return wenlo::json::Value{{"plaintext", wenlo::base64_encode(plaintext)}};
}

// The op as given, in the workspace given.
Result<wenlo::SyncOp> op_of(const wenlo::json::Value& in) {
  auto op = TRY(record_of<wenlo::SyncOp>(in, "op"));
  // The request's `workspaceId` is required and replaces whatever workspace the op held after
  // reading.
  op.workspace_id = TRY(text_of(in, "workspaceId"));
  return op;
}

Result<wenlo::json::Value> run_seal_op(const wenlo::json::Value& in) {
  const SecretKey key = TRY(key_of(in, "key", crypto_error::kCouldNotEncrypt));
  const auto sealed = TRY(wenlo::seal_op(key, TRY(op_of(in))));
  // The associated data is computed from the sealed op and answered beside it, so another
  // implementation can compare its own bytes with these.
  return wenlo::json::Value{{"op", wenlo::json::to_value(sealed)},
                            {"aad", base64_of(wenlo::op_associated_data(sealed))}};
}

Result<wenlo::json::Value> run_open_op(const wenlo::json::Value& in) {
  const SecretKey key = TRY(key_of(in, "key", crypto_error::kCouldNotRead));
  const auto opened = TRY(wenlo::open_op(key, TRY(op_of(in))));
  return wenlo::json::Value{{"op", wenlo::json::to_value(opened)}};
}

Result<wenlo::json::Value> run_wrap(const wenlo::json::Value& in) {
  // The device secret goes through decode_device_key, not key_of, so its failures are worded
  // there. The workspace key is an ordinary 32-byte member.
  const SecretKey own = TRY(wenlo::decode_device_key(TRY(text_of(in, "secret"))));
  const SecretKey key = TRY(key_of(in, "key", crypto_error::kCouldNotEncrypt));
  const auto wrapped = TRY(wenlo::wrap_workspace_key(own, TRY(text_of(in, "recipient")), key));
  return wenlo::json::Value{{"wrapped", wenlo::json::to_value(wrapped)}, {"info", base64_of(wenlo::kWrapInfo)}};
}

Result<wenlo::json::Value> run_unwrap(const wenlo::json::Value& in) {
  const SecretKey own = TRY(wenlo::decode_device_key(TRY(text_of(in, "secret"))));
  // Unwrapping takes no `recipient`: what it needs besides the device's own secret has to be in
  // the wrapped record.
  const SecretKey key = TRY(wenlo::unwrap_workspace_key(own, TRY(record_of<wenlo::WrappedKey>(in, "wrapped"))));
  return wenlo::json::Value{{"key", wenlo::base64_encode(key.bytes())}};
}

// The browser sign-in's proof key: a fresh one, or the challenge of a verifier given.
Result<wenlo::json::Value> run_pkce(const wenlo::json::Value& in) {
  // Unlike the nonce of run_seal, a null verifier counts as given and fails as a missing key.
  if (in.contains("verifier")) return wenlo::json::Value{{"challenge", wenlo::online::proof_challenge(TRY(text_of(in, "verifier")))}};
  auto key = wenlo::online::make_proof_key();
  return wenlo::json::Value{{"verifier", key.verifier}, {"challenge", key.challenge}};
}

struct Operation {
  const char* name;
  Result<wenlo::json::Value> (*run)(const wenlo::json::Value& in);
};

// An operation becomes callable through its row here; its name also belongs in kCryptoUsage, which
// is written out by hand.
constexpr Operation kOperations[] = {
    {"x25519", run_x25519}, {"hkdf", run_hkdf},       {"seal", run_seal}, {"open", run_open},
    {"seal-op", run_seal_op}, {"open-op", run_open_op}, {"wrap", run_wrap}, {"unwrap", run_unwrap},
    {"pkce", run_pkce},
};

// One request answered on one line; false when it failed.
bool answer(const Operation& operation, std::string_view request) {
  // The lambda gives parse errors, requests that are no object and the operation's own failures
  // one common Result, so a single branch below turns them all into an `error` line.
  Result<wenlo::json::Value> out = [&]() -> Result<wenlo::json::Value> {
    auto in = wenlo::json::parse(request);
    if (!in) return refuse(in.error().text());
    // The operations look their members up by key without checking the kind of `in`, so anything
    // but an object stops here.
    if (!in->is_object()) return refuse("the request must be a JSON object");
    return operation.run(*in);
  }();
  if (!out) {
    print_line(wenlo::json::write(wenlo::json::Value{{"error", out.error().display()}}));
    return false;
  }
  print_line(wenlo::json::write(*out));
  return true;
}

}  // namespace

// Finds the operation by exact name before standard input is read, then hands each request to
// answer, which prints for itself. What is returned is therefore only the success or failure of
// the whole run.
Outcome run_crypto(const Args& args) {
  const bool lines = args.size() == 2 && args[1] == "--lines";
  if (args.empty() || args.size() > 2 || (args.size() == 2 && !lines)) return usage_error(kCryptoUsage);
  const Operation* operation = nullptr;
  for (const auto& o : kOperations) {
    if (args[0] == o.name) operation = &o;
  }
  if (!operation) return usage_error(kCryptoUsage);
  bool all_ok = true;
  if (lines) {
    for (std::string line; std::getline(std::cin, line);) {
      // answer stands before `all_ok` because `&&` stops at a false left side. If the second of
      // three requests fails, the third is still answered, and true && false keeps `all_ok` false.
      // Empty lines get no answer.
      if (!line.empty()) all_ok = answer(*operation, line) && all_ok;
      // Flushed after each line, so a caller on a pipe can wait for one answer before it sends the
      // next request.
      std::fflush(stdout);
    }
  } else {
    // Without `--lines` all of standard input is one request, so its JSON may run over several
    // lines.
    const std::string request{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    all_ok = answer(*operation, request);
  }
  // The error lines are already out, so this failure only carries the status; for the same reason
  // success returns no lines.
  if (!all_ok) return failed_as_printed();
  return Lines{};
}

}  // namespace wenlo_dev
