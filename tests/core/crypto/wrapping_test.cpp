/*
 * Follows a workspace key as it is handed from one device to another. Each device has a secret key
 * and publishes the matching public key as Base64 text; derive_wrapping_key combines one device's
 * secret with the other's public text. wrap_workspace_key encrypts under that key and names sender
 * and recipient, and unwrap_workspace_key checks the recipient, derives the same key from the
 * sender and decrypts. The tests pin both directions and the message for each kind of refusal.
 */
#include "core/crypto/wrapping.hpp"

#include <gtest/gtest.h>

#include "core/crypto/sealing.hpp"
#include "core/crypto/x25519.hpp"
#include "crypto_test_support.hpp"

namespace wenlo {
namespace {

using crypto_test::filled_key;
using crypto_test::message_of;
using crypto_test::key_of;
using crypto_test::to_hex;

// RFC 7748's Alice and Bob, and one more device.
SecretKey alice() { return key_of("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb"); }
SecretKey bob() { return key_of("5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6"); }

// There are two refusals: text that is not padded Base64 cannot be read, while text that decodes
// to any length but 32 bytes is not a valid key. The empty text belongs to the second kind, as it
// decodes to zero bytes.
TEST(DeviceKey, DecodesOnlyThirtyTwoBytesOfPaddedBase64) {
  struct Case {
    std::string text;
    const char* error;  // null: it decodes
  };
  // 32 bytes give 44 characters, the last of them padding, so the first 43 hold all the data and
  // still must be refused.
  const std::string good = base64_encode(std::string(32, 'k'));
  const Case cases[] = {
      {good, nullptr},
      {good.substr(0, 43), "Could not read that."},  // padding left off
      {"not base64!", "Could not read that."},
      {"", "That device key isn't valid."},
      {base64_encode(std::string(31, 'k')), "That device key isn't valid."},
      {base64_encode(std::string(33, 'k')), "That device key isn't valid."},
  };
  for (const auto& c : cases) {
    const auto key = decode_device_key(c.text);
    if (!c.error) {
      ASSERT_TRUE(key) << c.text;
      EXPECT_EQ(key->bytes()[0], 'k');
    } else {
      EXPECT_EQ(message_of(key), c.error) << c.text;
    }
  }
}

TEST(DeviceKey, PublicKeyIsTheX25519KeyInPaddedBase64) {
  const std::string text = device_public_key(alice());
  EXPECT_EQ(text.size(), 44u);
  // This is the public key RFC 7748 lists for Alice, so the text carries the raw X25519 bytes in
  // their usual order.
  EXPECT_EQ(to_hex(*base64_decode(text)), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
}

TEST(WrappingKey, IsTheSameFromBothSidesAndDiffersPerPair) {
  const auto ab = derive_wrapping_key(alice(), device_public_key(bob()));
  const auto ba = derive_wrapping_key(bob(), device_public_key(alice()));
  const auto ac = derive_wrapping_key(alice(), device_public_key(filled_key(7)));
  ASSERT_TRUE(ab && ba && ac);
  // Both sides reach the same shared secret, so the derivation must not depend on which of the two
  // is asking.
  EXPECT_EQ(to_hex(ab->bytes()), to_hex(ba->bytes()));
  EXPECT_NE(to_hex(ab->bytes()), to_hex(ac->bytes()));
}

TEST(WrappingKey, RefusesAnotherDevicesKeyThatIsNotAValidPoint) {
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  std::array<std::uint8_t, 32> zero{};
  // A point of order 8 has the right length and looks like any other key. It can be refused only
  // once the shared secret is computed.
  std::array<std::uint8_t, 32> order8 = {0xe0, 0xeb, 0x7a, 0x7c, 0x3b, 0x41, 0xb8, 0xae, 0x16, 0x56, 0xe3,
                                         0xfa, 0xf1, 0x9f, 0xc4, 0x6a, 0xda, 0x09, 0x8d, 0xeb, 0x9c, 0x32,
                                         0xb1, 0xfd, 0x86, 0x62, 0x05, 0x16, 0x5f, 0x49, 0xb8, 0x00};
  const Case cases[] = {
      {"not Base64", "AAAA AAAA", "Could not read that."},
      {"16 bytes", base64_encode(std::string(16, 'x')), "That device key isn't valid."},
      // A low-order point makes an all-zero secret that anyone can compute.
      {"the point zero", base64_encode(zero), "That device key isn't valid."},
      {"a point of order 8", base64_encode(order8), "That device key isn't valid."},
  };
  for (const auto& c : cases) {
    // Deriving, wrapping and unwrapping must give the same sentence for the same bad key.
    EXPECT_EQ(message_of(derive_wrapping_key(alice(), c.text)), c.error) << c.what;
    EXPECT_EQ(message_of(wrap_workspace_key(alice(), c.text, filled_key(1))), c.error) << c.what;
    // Alice wraps for herself so that she passes the recipient check, which leaves the replaced
    // sender as the one thing wrong.
    auto wrapped = wrap_workspace_key(alice(), device_public_key(alice()), filled_key(1));
    ASSERT_TRUE(wrapped);
    wrapped->sender = c.text;
    EXPECT_EQ(message_of(unwrap_workspace_key(alice(), *wrapped)), c.error) << c.what;
  }
}

TEST(WrappedKey, WrappedForThisDeviceUnwrapsToTheSameKey) {
  const SecretKey workspace_key = random_key();
  // A device may be both sender and recipient: its own secret and public key also give a usable
  // wrapping key.
  const auto wrapped = wrap_workspace_key(alice(), device_public_key(alice()), workspace_key);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->recipient, device_public_key(alice()));
  EXPECT_EQ(wrapped->sender, device_public_key(alice()));
  EXPECT_EQ(wrapped->sealed.nonce.size(), 32u);
  const auto unwrapped = unwrap_workspace_key(alice(), *wrapped);
  ASSERT_TRUE(unwrapped);
  EXPECT_EQ(to_hex(unwrapped->bytes()), to_hex(workspace_key.bytes()));
}

TEST(WrappedKey, OpensOnlyForItsRecipientAndFromItsSender) {
  const SecretKey workspace_key = filled_key(9);
  const auto for_bob = wrap_workspace_key(alice(), device_public_key(bob()), workspace_key);
  ASSERT_TRUE(for_bob);
  const auto at_bob = unwrap_workspace_key(bob(), *for_bob);
  ASSERT_TRUE(at_bob);
  EXPECT_EQ(to_hex(at_bob->bytes()), to_hex(workspace_key.bytes()));

  // A device whose key was replaced (its keyring entry deleted) is no longer the recipient.
  EXPECT_EQ(message_of(unwrap_workspace_key(alice(), *for_bob)), "That key wasn't meant for this device.");
  EXPECT_EQ(message_of(unwrap_workspace_key(random_key(), *for_bob)), "That key wasn't meant for this device.");

  // Another sender, another wrapping key: it does not open.
  auto other_sender = *for_bob;
  // This sender is a valid public key, so deriving works and the failure comes from decrypting
  // under the wrong key.
  other_sender.sender = device_public_key(filled_key(3));
  EXPECT_EQ(message_of(unwrap_workspace_key(bob(), other_sender)), "Could not read that.");
  // The recipient text is the associated data: sealed for Bob, relabelled.
  auto changed_nonce = *for_bob;
  // The new nonce has the right 24 bytes, so it passes the length check and fails when the tag is
  // verified.
  changed_nonce.sealed.nonce = base64_encode(std::string(24, 'n'));
  EXPECT_EQ(message_of(unwrap_workspace_key(bob(), changed_nonce)), "Could not read that.");
}

TEST(WrappedKey, RefusesSealedBytesThatAreNotAKey) {
  const auto wrapping = derive_wrapping_key(alice(), device_public_key(alice()));
  ASSERT_TRUE(wrapping);
  // No bytes at all, and one byte either side of the 32 that a key needs.
  for (std::size_t size : {0u, 31u, 33u}) {
    const std::vector<std::uint8_t> bytes(size, 5);
    // Sealed under the right wrapping key with the recipient's text as associated data, so
    // decryption succeeds and the length alone is left to refuse.
    const auto sealed = encrypt_sealed(*wrapping, device_public_key(alice()), bytes);
    ASSERT_TRUE(sealed);
    const WrappedKey wrapped{device_public_key(alice()), device_public_key(alice()), *sealed};
    EXPECT_EQ(message_of(unwrap_workspace_key(alice(), wrapped)), "Could not read that.") << size;
  }
}

}  // namespace
}  // namespace wenlo
