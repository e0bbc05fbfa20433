#include "core/util/base64.hpp"

#include <gtest/gtest.h>

#include <random>

namespace wenlo {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8="},  // the two characters that differ from base64url
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.text);
    const auto decoded = base64_decode(c.text);
    ASSERT_TRUE(decoded) << c.text;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes);
  }
}

TEST(Base64, RefusesEveryNonCanonicalText) {
  const std::string_view refused[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zg===",     // padding too long
      "Zh==",      // unused bits not zero
      "Zm9=",      // unused bits not zero
      "Zg==Zg==",  // padding in the middle
      "Zm9v\n",    // whitespace
      " Zm9v",     //
      "-_8=",      // base64url alphabet
      "Zm9v!",     //
      "=",         //
      "====",      //
  };
  for (auto text : refused) {
    EXPECT_FALSE(base64_decode(text)) << text;
    EXPECT_FALSE(base64_decode_secret(text)) << text;
  }
}

// The table codec and libsodium's constant-time one are two implementations
// of one format: each is the other's oracle, for texts that are canonical and
// for texts one character away from it.
TEST(Base64, TheFastAndTheConstantTimeCodecsAgree) {
  std::mt19937 random(35);
  const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=-_ \n";
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes(random() % 40);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::string text = base64_encode(bytes);
    ASSERT_EQ(text, base64_encode_secret(bytes));
    ASSERT_EQ(base64_decode(text), bytes);
    std::string changed = text;
    if (!changed.empty()) changed[random() % changed.size()] = alphabet[random() % alphabet.size()];
    if (random() % 4 == 0) changed.push_back(alphabet[random() % alphabet.size()]);
    ASSERT_EQ(base64_decode(changed), base64_decode_secret(changed)) << changed;
  }
}

TEST(Base64Url, EncodesAndDecodesTheStandardVectorsWithoutPadding) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {"", ""},       {"f", "Zg"},         {"fo", "Zm8"},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg"},  {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "-_8"},
  };
  for (const auto& c : cases) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(base64url_encode(bytes), c.text);
    const auto decoded = base64url_decode(c.text);
    ASSERT_TRUE(decoded) << c.text;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes);
  }
}

TEST(Base64Url, RefusesPaddingTheStandardAlphabetAndStrayBits) {
  const std::string_view refused[] = {
      "Zg==",   // padding
      "Zm8=",   //
      "Z",      // a lone character is less than a byte
      "Zh",     // unused bits not zero
      "Zm9",    // (the last character must end in zero bits)
      "+/8",    // standard alphabet
      "Zm9v ",  // whitespace
      "Zm\n9v",
  };
  for (auto text : refused) EXPECT_FALSE(base64url_decode(text)) << text;
}

}  // namespace
}  // namespace wenlo
