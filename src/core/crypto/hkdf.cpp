/*
 * Derives key bytes by fetching OpenSSL's HKDF, describing the inputs in a parameter list and
 * running it once. Both OpenSSL handles are owned by smart pointers, so an early return frees
 * whatever was already obtained.
 */
#include "core/crypto/hkdf.hpp"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

namespace wenlo {
namespace {

struct KdfDeleter {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};

// OpenSSL reads the bytes and never writes them; an empty span may have no
// address, which OpenSSL takes for "not given".
OSSL_PARAM octets(const char* name, std::span<const std::uint8_t> bytes) {
  // Static because the returned parameter keeps this address after the function has ended.
  static const std::uint8_t kNothing = 0;
  const void* data = bytes.empty() ? &kNothing : bytes.data();
  return OSSL_PARAM_construct_octet_string(name, const_cast<void*>(data), bytes.size());
}

}  // namespace

bool hkdf_sha256(std::span<std::uint8_t> out, std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                 std::span<const std::uint8_t> info) {
  std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  if (!kdf) return false;
  std::unique_ptr<EVP_KDF_CTX, KdfDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) return false;
  // A mutable array, as OpenSSL's constructor takes a char*; the length 0 passed below makes it
  // measure the string itself.
  char digest[] = "SHA256";
  // These entries point at the digest name and the inputs without copying them, so all must stay
  // alive until the derivation returns.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      octets(OSSL_KDF_PARAM_KEY, ikm),
      octets(OSSL_KDF_PARAM_SALT, salt),
      octets(OSSL_KDF_PARAM_INFO, info),
      OSSL_PARAM_construct_end(),
  };
  return EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) == 1;
}

}  // namespace wenlo
