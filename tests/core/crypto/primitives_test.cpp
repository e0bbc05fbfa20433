/*
 * Checks the cryptographic building blocks against published vectors and against the inputs they
 * must refuse. Keys and messages are written as hex, turned into bytes by the shared helpers, run
 * through X25519, HKDF or XChaCha, and compared as hex again. SecretKey carries the keys, so its
 * own rules come first: it moves but does not copy, and it prints no bytes. One long X25519 test
 * is skipped unless the environment asks for it.
 */
#include <concepts>
#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/crypto/hkdf.hpp"
#include "core/crypto/secret_key.hpp"
#include "core/crypto/x25519.hpp"
#include "core/crypto/xchacha.hpp"
#include "crypto_test_support.hpp"

namespace wenlo {
namespace {

using crypto_test::hex;
using crypto_test::key_of;
using crypto_test::to_hex;

// True for a type when writing it to a std::ostream with << compiles.
template <class T>
concept Streamable = requires(std::ostream& out, const T& v) { out << v; };

// A copy would leave a second set of key bytes in memory. Making SecretKey copyable stops the
// build here.
static_assert(!std::copy_constructible<SecretKey> && !std::is_copy_assignable_v<SecretKey>);
static_assert(!Streamable<SecretKey>);

TEST(SecretKey, MovingLeavesZerosBehindAndPrintingShowsNoBytes) {
  SecretKey a = crypto_test::filled_key(0xAB);
  SecretKey b(std::move(a));
  // Reading a moved-from object is deliberate here: 64 hex zeros are the 32 wiped bytes.
  EXPECT_EQ(to_hex(a.bytes()), std::string(64, '0'));  // the moved-from key is wiped
  EXPECT_EQ(b.bytes()[31], 0xAB);
  SecretKey c;
  // Move assignment is separate code from move construction, so its source is checked for wiping
  // as well.
  c = std::move(b);
  EXPECT_EQ(to_hex(b.bytes()), std::string(64, '0'));
  // GoogleTest dumps the raw bytes of a type it has no way to print, so a failed comparison would
  // show the key unless the type supplies its own text.
  EXPECT_EQ(::testing::PrintToString(c), "SecretKey(hidden)");
}

TEST(X25519, GivesTheVectorsOfRfc7748) {
  struct Case {
    const char* scalar;
    const char* point;
    const char* out;
  };
  const Case cases[] = {
      // Section 5.2 (the second point has its top bit set, which is ignored).
      {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
       "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
       "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
      {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
       "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
       "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
      // Section 6.1: both shared secrets of Alice and Bob.
      {"77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
       "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f",
       "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
      {"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
       "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a",
       "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
  };
  for (const auto& c : cases) {
    // The span passed below does not own its bytes, so the decoded point needs a name that
    // outlives the call.
    const auto point = hex(c.point);
    const auto out = x25519(key_of(c.scalar), std::span<const std::uint8_t, 32>(point.data(), 32));
    // x25519 can refuse a point, so the result must be checked before it is dereferenced.
    ASSERT_TRUE(out) << c.scalar;
    EXPECT_EQ(to_hex(out->bytes()), c.out);
  }
  // Section 6.1: the public keys.
  EXPECT_EQ(to_hex(x25519_public(key_of("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"))),
            "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  // The two public keys are the points of the last two rows above: each side multiplies its own
  // scalar by the other's public key, which is why those rows share one result.
  EXPECT_EQ(to_hex(x25519_public(key_of("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"))),
            "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
}

// Section 5.2's iteration: k and u start as 9, then k <- X25519(k, u), u <- the old k.
TEST(X25519, LongIteratesAThousandTimesAsRfc7748Shows) {
  // Being set is enough; the variable's value is not looked at.
  if (!std::getenv("WENLO_LONG")) GTEST_SKIP() << "in the long suite (make soak)";
  // The first byte is 9 and the rest are zero, which is the number 9 in the curve's little-endian
  // form.
  std::array<std::uint8_t, 32> nine{9};
  SecretKey k(nine);
  std::array<std::uint8_t, 32> u = nine;
  for (int i = 1; i <= 1000; ++i) {
    auto next = x25519(k, u);
    ASSERT_TRUE(next);
    // The order matters: next was computed from the old u, u now takes the old k, and only then
    // may k be replaced. Moving next into k first would put the new k into both.
    std::ranges::copy(k.bytes(), u.begin());
    k = std::move(*next);
    // The value after one round tells a plainly wrong function from an error that shows only after
    // many rounds.
    if (i == 1) {
      EXPECT_EQ(to_hex(k.bytes()), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
    }
  }
  EXPECT_EQ(to_hex(k.bytes()), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

TEST(X25519, RefusesPointsOfLowOrder) {
  // The points of order 1, 2, 4 and 8, and zero and one plus the field's
  // prime (non-canonical forms of the same points)...
  const char* low_order[] = {
      "0000000000000000000000000000000000000000000000000000000000000000",
      "0100000000000000000000000000000000000000000000000000000000000000",
      "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",
      "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
  };
  // Clamping makes any scalar a multiple of 8, so points whose order divides 8 all lead to the
  // zero point, whatever the key.
  const SecretKey scalar = crypto_test::filled_key(0x42);
  for (const char* p : low_order) {
    auto point = hex(p);
    EXPECT_FALSE(x25519(scalar, std::span<const std::uint8_t, 32>(point.data(), 32))) << p;
    // ...and each with the top bit set, which the function ignores.
    point[31] |= 0x80;
    // Byte 31 is the highest of the little-endian coordinate, so an ending of 7f becomes ff here
    // and still has to be refused.
    EXPECT_FALSE(x25519(scalar, std::span<const std::uint8_t, 32>(point.data(), 32))) << p << " with the top bit";
  }
}

TEST(X25519, ClampsTheScalarAsTheCurveRequires) {
  // Clamping clears the lowest three bits (0xFF becomes 0xF8), clears the top bit and sets the one
  // below it (0xFF becomes 0x7F).
  const SecretKey clamped = clamp_scalar(crypto_test::filled_key(0xFF));
  EXPECT_EQ(clamped.bytes()[0], 0xF8);
  EXPECT_EQ(clamped.bytes()[31], 0x7F);
  // The bit that clamping sets shows alone here: the default key's last byte comes out as 0x40.
  EXPECT_EQ(clamp_scalar(SecretKey()).bytes()[31], 0x40);
  // Clamping first changes nothing: the function clamps anyway.
  EXPECT_EQ(x25519_public(crypto_test::filled_key(0xFF)), x25519_public(clamped));
}

TEST(Hkdf, GivesTheSha256VectorsOfRfc5869) {
  // Gives count rising bytes. range(0xb0, 80) ends exactly at 0xff, the last value a byte can
  // hold.
  auto range = [](int from, int count) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(from + i));
    return out;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> ikm, salt, info;
    const char* okm;
  };
  const std::vector<std::uint8_t> ikm(22, 0x0b);
  const Case cases[] = {
      {"A.1", ikm, range(0x00, 13), range(0xf0, 10),
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {"A.2", range(0x00, 80), range(0x60, 80), range(0xb0, 80),
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      // The empty salt: what the wrapping key uses (as 32 zero bytes).
      {"A.3", ikm, {}, {}, "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
      {"A.3 with the salt of zeros written out", ikm, std::vector<std::uint8_t>(32, 0), {},
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const auto& c : cases) {
    // The buffer's size is the request: hkdf_sha256 fills all of it. The 84 hex digits of A.1 ask
    // for 42 bytes, one full 32-byte block and part of a second.
    std::vector<std::uint8_t> okm(std::string_view(c.okm).size() / 2);
    ASSERT_TRUE(hkdf_sha256(okm, c.ikm, c.salt, c.info)) << c.name;
    EXPECT_EQ(to_hex(okm), c.okm) << c.name;
  }
}

// HKDF numbers its blocks with a single byte, so SHA-256 can give at most 255 * 32 = 8160 bytes.
// Exactly 8160 must pass and 8161 must fail.
TEST(Hkdf, RefusesMoreThan255BlocksOfOutput) {
  const std::vector<std::uint8_t> ikm(32, 1);
  std::vector<std::uint8_t> most(255 * 32);
  EXPECT_TRUE(hkdf_sha256(most, ikm, {}, {}));
  std::vector<std::uint8_t> too_many(255 * 32 + 1);
  EXPECT_FALSE(hkdf_sha256(too_many, ikm, {}, {}));
}

// The draft's test vector, with helpers that hand its parts to the cipher. The helpers point into
// this object's own members, so it has to outlive what they return. The sealed text is the
// ciphertext followed by the 16-byte tag.
struct XChaChaVector {
  std::vector<std::uint8_t> key = hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  std::vector<std::uint8_t> nonce = hex("404142434445464748494a4b4c4d4e4f5051525354555657");
  std::vector<std::uint8_t> aad = hex("50515253c0c1c2c3c4c5c6c7");
  std::string plaintext =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen "
      "would be it.";
  std::string sealed =
      "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54"
      "c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c97637da9768812f6"
      "15c68b13b52e"
      "c0875924c1c7987947deafd8780acf49";  // the tag

  XChaChaKey k() const { return XChaChaKey(key.data(), 32); }
  XChaChaNonce n() const { return XChaChaNonce(nonce.data(), 24); }
  std::span<const std::uint8_t> p() const {
    return {reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size()};
  }
};

TEST(XChaCha, GivesTheAeadVectorOfTheXChaChaDraft) {
  const XChaChaVector v;
  const auto sealed = xchacha_seal(v.k(), v.n(), v.p(), v.aad);
  ASSERT_TRUE(sealed);
  // Comparing the exact bytes matters: a cipher that was wrong the same way in both directions
  // would still pass the round trip below.
  EXPECT_EQ(to_hex(*sealed), v.sealed);
  const auto opened = xchacha_open(v.k(), v.n(), *sealed, v.aad);
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::string(opened->begin(), opened->end()), v.plaintext);
}

TEST(XChaCha, RefusesAnyChangedByteAndAShortCiphertext) {
  const XChaChaVector v;
  const auto sealed = hex(v.sealed);
  // One flipped bit in the ciphertext, the tag, the associated data, the nonce or the key.
  for (std::size_t at : {std::size_t{0}, sealed.size() - 17, sealed.size() - 1}) {
    // Each change starts from a fresh copy, so a refusal has a single cause.
    auto changed = sealed;
    changed[at] ^= 0x01;
    EXPECT_FALSE(xchacha_open(v.k(), v.n(), changed, v.aad)) << "byte " << at;
  }
  auto aad = v.aad;
  aad.back() ^= 0x80;
  EXPECT_FALSE(xchacha_open(v.k(), v.n(), sealed, aad));
  auto nonce = v.nonce;
  // The first 16 nonce bytes go into deriving a subkey and the last 8 into the inner cipher's
  // nonce, so this flip checks that the tail is used too.
  nonce[23] ^= 0x01;  // past the 16 bytes HChaCha20 reads
  EXPECT_FALSE(xchacha_open(v.k(), XChaChaNonce(nonce.data(), 24), sealed, v.aad));
  auto key = v.key;
  key[0] ^= 0x01;
  EXPECT_FALSE(xchacha_open(XChaChaKey(key.data(), 32), v.n(), sealed, v.aad));
  // Fifteen bytes cannot hold the 16-byte tag, and the empty input below has no tag at all. Both
  // must come back as a failure.
  EXPECT_FALSE(xchacha_open(v.k(), v.n(), std::span(sealed).first(15), v.aad));
  EXPECT_FALSE(xchacha_open(v.k(), v.n(), {}, v.aad));
}

}  // namespace
}  // namespace wenlo
