/*
 * Checks the keys that give items a lasting order: `order_key_between` returns a string that sorts
 * strictly between two others, where a missing bound means an open end. A key is an integer part,
 * whose first character (the head) fixes its length, and an optional fraction in base 62. Digits
 * run 0-9, A-Z, a-z, which is also their byte order, so plain string comparison sorts the keys.
 * The first tests go through the public call, and the `OrderKeySteps` tests cover the helpers for
 * digits, integer parts and fractions.
 */
#include "core/position/order_key.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace wenlo {
namespace {

using Bound = std::optional<std::string_view>;
// Case tables own their keys; the calls take views of them.
using Key = std::optional<std::string>;

// The result borrows from `key`, which must outlive it. An absent key becomes an open end; an
// empty string stays a bound and is refused as an empty order key.
Bound view(const Key& key) { return key ? Bound(*key) : Bound(); }

// Heads `A` and `z` both take 26 digits after them, the longest integer parts there are.
const std::string kSmallest = "A" + std::string(26, '0');
const std::string kLargest = "z" + std::string(26, 'z');

// On failure this records the error and returns an empty string, so the caller goes on to its own
// checks.
std::string between(Bound lower, Bound upper) {
  auto key = order_key_between(lower, upper);
  if (!key) {
    ADD_FAILURE() << "failed: " << key.error().message();
    return {};
  }
  return *key;
}

// The reverse of `between`: getting a key is the failure here. It also checks the error kind, so
// callers compare just the message.
std::string failure(Bound lower, Bound upper) {
  auto key = order_key_between(lower, upper);
  if (key) {
    ADD_FAILURE() << "gave " << *key;
    return {};
  }
  EXPECT_EQ(key.error().kind(), ErrorKind::Invalid);
  return key.error().message();
}

TEST(OrderKeyBetween, GivesTheKeysOfEachCase) {
  struct Case {
    Key lower, upper;
    std::string key;
  };
  const std::string y_then_z = "y" + std::string(25, 'z');
  const std::string smallest_then_1 = kSmallest + "1";
  // If a whole integer part fits between the bounds it is used, as with `a0` and `a2`. Otherwise
  // the fraction is halved, rounding up: between `a0` and `a1` that is digit 31, `V`; between `a0`
  // and `a0V` it is 15.5, so 16, `G`. When two digits are neighbours, the lower one is kept and a
  // digit added: `a0z` to `a1` gives `a0zV`.
  const Case cases[] = {
      {{}, {}, "a0"},
      // Appending steps the integer part, across heads when it must.
      {"a0", {}, "a1"},
      {"az", {}, "b00"},
      {"b00", {}, "b01"},
      {"Zz", {}, "a0"},
      {"a0V", {}, "a1"},
      {y_then_z, {}, "z" + std::string(26, '0')},
      {kLargest, {}, kLargest + "V"},
      // Prepending.
      {{}, "a0", "Zz"},
      {{}, "Zz", "Zy"},
      {{}, "Y00", "Xzzz"},
      {{}, "b00", "az"},
      {{}, "a1", "a0"},
      {{}, "a0V", "a0"},
      {{}, smallest_then_1, "A" + std::string(27, '0') + "V"},
      // Between.
      {"a0", "a1", "a0V"},
      {"a0", "a0V", "a0G"},
      {"a0V", "a1", "a0l"},
      {"Zz", "a0", "ZzV"},
      {"a0", "a2", "a1"},
      {"a0", "b00", "a1"},
      {"a0z", "a1", "a0zV"},
      {"a01", "a02", "a01V"},
      {"a0", "a001", "a000V"},
  };
  for (const auto& c : cases) {
    const auto key = between(view(c.lower), view(c.upper));
    EXPECT_EQ(key, c.key) << c.lower.value_or("-") << " .. " << c.upper.value_or("-");
    EXPECT_TRUE(!c.lower || *c.lower < key) << key;
    EXPECT_TRUE(!c.upper || key < *c.upper) << key;
  }
}

TEST(OrderKeyBetween, FailsWithTheTextOfWhatIsWrong) {
  struct Case {
    Key lower, upper;
    std::string message;
  };
  // A head fixes the length, so `a` and `b0` are too short. A fraction may not end in zero, since
  // no string sorts between `a0` and `a00`. The smallest integer part is refused as a key by
  // itself, because nothing could go before it.
  const Case cases[] = {
      {"a1", "a1", "order key a1 >= a1"},
      {"a2", "a1", "order key a2 >= a1"},
      {"b00", "a0", "order key b00 >= a0"},
      {"a", {}, "invalid order key: a"},
      {{}, "a", "invalid order key: a"},
      {"a00", {}, "invalid order key: a00"},
      {"a1", "a20", "invalid order key: a20"},
      {kSmallest, {}, "invalid order key: " + kSmallest},
      {{}, "b0", "invalid order key: b0"},
      {"", {}, "empty order key"},
      {{}, "", "empty order key"},
      {"!a0", {}, "invalid order key head: !"},
      {"0", "a0", "invalid order key head: 0"},
      // A stray character passes validation and is met when the key is stepped or split.
      {"a!", {}, "not a base-62 digit: !"},
      {{}, "b0!", "not a base-62 digit: !"},
      {"a0", "a0!", "not a base-62 digit: !"},
      // Keys are ASCII: anything else is refused whole.
      {"a0\xC3\xA9", {}, "invalid order key: a0\xC3\xA9"},
      {{}, "\xC3\xA9", "invalid order key: \xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(view(c.lower), view(c.upper)), c.message) << c.lower.value_or("-") << " .. " << c.upper.value_or("-");
  }
}

TEST(OrderKeyBetween, HasNoIntegerPartAfterTheLargest) {
  // A stray character above "z" lets an upper key sort after the largest
  // integer part while having an integer part of its own.
  const std::string above_largest = "z" + std::string(25, 'z') + "~";
  EXPECT_EQ(failure(kLargest, above_largest), "cannot order anything after this");
  // Here both bounds share the integer part, so no step is needed and the fraction is halved from
  // 31 to 16, `G`.
  EXPECT_EQ(between(kLargest, kLargest + "V"), kLargest + "G");
}

TEST(OrderKeyBetween, RepeatedInsertsIntoOneGapGrowTheFractionSlowly) {
  struct Case {
    bool insert_after_lower;  // else before the upper bound
    std::vector<std::string> keys;
  };
  // Going down, the digit runs 31, 16, 8, 4, 2, 1 before a longer key is needed. Going up, it runs
  // 31, 47, 55, 59, 61. So one more character is good for five or six inserts at the same spot.
  const Case cases[] = {
      {true, {"a0V", "a0G", "a08", "a04", "a02", "a01", "a00V", "a00G"}},
      {false, {"a0V", "a0l", "a0t", "a0x", "a0z", "a0zV", "a0zl", "a0zt"}},
  };
  for (const auto& c : cases) {
    std::string lower = "a0", upper = "a1";
    for (const auto& expected : c.keys) {
      const auto key = between(lower, upper);
      ASSERT_EQ(key, expected);
      (c.insert_after_lower ? upper : lower) = key;
    }
  }
}

TEST(OrderKeyBetween, KeepsAnyListOfInsertsStrictlyOrdered) {
  // The fixed seed makes the generator give the same numbers on every run.
  std::mt19937 random(7);
  std::vector<std::string> keys{between({}, {})};
  for (int i = 0; i < 2000; ++i) {
    const auto slot = std::uniform_int_distribution<std::size_t>(0, keys.size())(random);
    // Slot 0 has no lower neighbour and the last slot no upper one. The bounds are views into
    // `keys`, so the new key has to be made before the insert, which may move the strings.
    const Bound lower = slot > 0 ? Bound(keys[slot - 1]) : Bound();
    const Bound upper = slot < keys.size() ? Bound(keys[slot]) : Bound();
    const auto key = between(lower, upper);
    ASSERT_FALSE(key.empty());
    const auto longest = std::max(lower ? lower->size() : 0, upper ? upper->size() : 0);
    // A key may be at most one character longer than the longer of its bounds. The floor of 2 is
    // for the shortest keys, such as `a0`.
    EXPECT_LE(key.size(), std::max<std::size_t>(longest + 1, 2));
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(slot), key);
  }
  for (std::size_t i = 1; i < keys.size(); ++i) ASSERT_LT(keys[i - 1], keys[i]);
}

TEST(OrderKeySteps, ReadDigitsAndHeads) {
  struct Case {
    char c;
    int digit;              // -1: not a digit
    std::size_t length;     // 0: not a head
  };
  // Lengths include the head and grow away from the middle: `a` and `Z` give 2, `b` and `Y` give
  // 3, and `z` and `A` give 27. The characters 0 to 9 are digits but cannot be heads.
  const Case cases[] = {
      {'0', 0, 0}, {'9', 9, 0}, {'A', 10, 27}, {'Z', 35, 2}, {'a', 36, 2}, {'z', 61, 27}, {'Y', 34, 3},
      {'b', 37, 3}, {'!', -1, 0}, {'{', -1, 0},
  };
  for (const auto& c : cases) {
    const auto digit = order_key_digit(c.c);
    if (c.digit < 0) {
      EXPECT_EQ(digit.error().message(), std::string("not a base-62 digit: ") + c.c);
    } else {
      EXPECT_EQ(digit.value(), c.digit) << c.c;
    }
    const auto length = integer_part_length(c.c);
    if (c.length == 0) {
      EXPECT_EQ(length.error().message(), std::string("invalid order key head: ") + c.c);
    } else {
      EXPECT_EQ(length.value(), c.length) << c.c;
    }
  }
}

TEST(OrderKeySteps, StepIntegerPartsAcrossHeads) {
  struct Case {
    std::string from;
    std::optional<std::string> next, previous;
  };
  // An absent value means there is no further integer part, which is a success and not an error.
  // When all digits carry or borrow, the head moves and the length changes with it: `az` goes up
  // to `b00`, and `Z0` goes down to `Yzz`. Among the capitals, going up makes the part shorter.
  const Case cases[] = {
      {"a0", "a1", "Zz"},
      {"az", "b00", "ay"},
      {"b00", "b01", "az"},
      {"Zz", "a0", "Zy"},
      {"Z0", "Z1", "Yzz"},
      {"Y00", "Y01", "Xzzz"},
      {"Yzz", "Z0", "Yzy"},
      {kSmallest, "A" + std::string(25, '0') + "1", std::nullopt},
      {"A" + std::string(26, 'z'), "B" + std::string(25, '0'), "A" + std::string(25, 'z') + "y"},
      {kLargest, std::nullopt, "z" + std::string(25, 'z') + "y"},
      {"z" + std::string(26, '0'), "z" + std::string(25, '0') + "1", "y" + std::string(25, 'z')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(increment_integer_part(c.from).value(), c.next) << c.from;
    EXPECT_EQ(decrement_integer_part(c.from).value(), c.previous) << c.from;
  }
}

TEST(OrderKeySteps, RefuseMalformedIntegerPartsAndFractions) {
  struct Case {
    std::string integer_part;
    std::string message;
  };
  const Case cases[] = {
      {"", "empty integer part"},
      {"a", "invalid integer part of order key: a"},
      {"a00", "invalid integer part of order key: a00"},
      {"#0", "invalid order key head: #"},
      {"a!", "not a base-62 digit: !"},
  };
  for (const auto& c : cases) {
    // Both directions check their input the same way and give the same message.
    EXPECT_EQ(increment_integer_part(c.integer_part).error().message(), c.message);
    EXPECT_EQ(decrement_integer_part(c.integer_part).error().message(), c.message);
  }
  EXPECT_EQ(validate_integer_part("b00").has_value(), true);

  struct FractionCase {
    std::string a;
    std::optional<std::string_view> b;
    std::string result;  // a failure text when it does not begin with a digit
  };
  // These are fractions without an integer part. An empty lower one counts as zero, and an absent
  // upper one as the end of the range, so `z` alone has no digit above it and gives `zV`. Between
  // nothing and `01` the shared 0 is kept, then 0 and 1 are neighbours, which gives `00V`.
  const FractionCase fractions[] = {
      {"", std::nullopt, "V"},
      {"z", std::nullopt, "zV"},
      {"", "1", "0V"},
      {"1", "2", "1V"},
      {"", "01", "00V"},
      {"V", "V", "order key V >= V"},
      {"W", "V", "order key W >= V"},
      {"1", "20", "order key has a trailing zero: 20"},
      {"10", "2", "order key has a trailing zero: 10"},
      {"10", std::nullopt, "order key has a trailing zero: 10"},
      {"!", std::nullopt, "not a base-62 digit: !"},
  };
  for (const auto& c : fractions) {
    const auto got = midpoint_fraction(c.a, c.b);
    EXPECT_EQ(got ? *got : got.error().message(), c.result) << c.a << " .. " << c.b.value_or("-");
  }
}

}  // namespace
}  // namespace wenlo
