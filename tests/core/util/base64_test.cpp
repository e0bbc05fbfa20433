#include "core/util/base64.hpp"

#include <gtest/gtest.h>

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
  for (auto text : refused) EXPECT_FALSE(base64_decode(text)) << text;
}

}  // namespace
}  // namespace wenlo
