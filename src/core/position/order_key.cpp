/*
 * Builds text keys that sort byte-wise between two others. A key is an integer part, whose first
 * character fixes its length, and an optional fraction. order_key_between validates its bounds,
 * prefers a bare integer part and otherwise extends the lower one with midpoint_fraction. Above
 * "a1", an upper bound of "a3" gives "a2", while "a2" gives "a1V". No state is shared, and a bad
 * key comes back as an Invalid error.
 */
#include "core/position/order_key.hpp"

#include <algorithm>

#include "core/base/try.hpp"

namespace wenlo {
namespace {

// The digits stand in ascending ASCII order, so comparing bytes compares digit values. The sorting
// of keys rests on this, and order_key_digit has to stay its exact inverse.
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kBase = 62;
// "A" followed by 26 "0": the smallest integer part.
constexpr std::string_view kSmallestInteger = "A00000000000000000000000000";

char digit_char(int value) { return kDigits[static_cast<std::size_t>(value)]; }

CoreError invalid_key(std::string_view key) { return invalid_error("invalid order key: " + std::string(key)); }

CoreError not_below(std::string_view a, std::string_view b) {
  return invalid_error("order key " + std::string(a) + " >= " + std::string(b));
}

// Increment and decrement are one walk with the roles of the end digits
// swapped; `step` is +1 or -1.
Result<std::optional<std::string>> step_integer_part(std::string_view integer_part, int step) {
  TRY(validate_integer_part(integer_part));
  const char head = integer_part[0];
  std::string digits(integer_part.substr(1));
  const int stop_at = step > 0 ? kBase - 1 : 0;     // the digit that carries
  const char wrapped = step > 0 ? '0' : 'z';        // what a carrying digit becomes
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    const int d = TRY(order_key_digit(*it));
    if (d != stop_at) {
      *it = digit_char(d + step);
      // The first digit that does not carry ends the walk: "a9" steps up to "aA".
      return std::string(1, head) + digits;
    }
    *it = wrapped;
  }
  // The carry ran out of the head's range.
  if (step > 0) {
    if (head == 'z') return std::optional<std::string>();
    // The two head ranges meet here: "Zz" is followed directly by "a0", and the branch below goes
    // back the same way.
    if (head == 'Z') return std::optional<std::string>("a0");
  } else {
    if (head == 'A') return std::optional<std::string>();
    if (head == 'a') return std::optional<std::string>("Zz");
  }
  // Every digit has wrapped, so the head moves and the length must follow it. Going up, "az"
  // becomes "b00" and "Yzz" becomes "Z0"; going down, "b00" becomes "az" and "Z0" becomes "Yzz".
  const char next = static_cast<char>(head + step);
  // Lower-case heads grow with the value, upper-case heads shrink.
  const bool longer = (next >= 'a') == (step > 0);
  if (longer) {
    digits.push_back(wrapped);
  } else {
    digits.pop_back();
  }
  return std::string(1, next) + digits;
}

}  // namespace

Result<int> order_key_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return fail(invalid_error(std::string("not a base-62 digit: ") + c));
}

Result<std::size_t> integer_part_length(char head) {
  // The length counts the head itself: "a" and "Z" give 2, "z" and "A" give 27.
  if (head >= 'a' && head <= 'z') return static_cast<std::size_t>(head - 'a' + 2);
  if (head >= 'A' && head <= 'Z') return static_cast<std::size_t>('Z' - head + 2);
  return fail(invalid_error(std::string("invalid order key head: ") + head));
}

Result<std::string_view> order_key_integer_part(std::string_view key) {
  if (key.empty()) return fail(invalid_error("empty order key"));
  const std::size_t n = TRY(integer_part_length(key[0]));
  if (key.size() < n) return fail(invalid_key(key));
  return key.substr(0, n);
}

Status validate_order_key(std::string_view key) {
  // Keys are ASCII; anything else is refused whole rather than read byte by byte.
  if (std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return fail(invalid_key(key));
  }
  // Refused because no smaller integer part exists, so nothing could ever be placed before it.
  // With a fraction behind it, it is allowed.
  if (key == kSmallestInteger) return fail(invalid_key(key));
  const std::string_view integer_part = TRY(order_key_integer_part(key));
  // A fraction may not end in "0": no digit sorts below "0", so no key would fit between "a01" and
  // "a010".
  if (key.size() > integer_part.size() && key.back() == '0') return fail(invalid_key(key));
  return {};
}

Status validate_integer_part(std::string_view integer_part) {
  if (integer_part.empty()) return fail(invalid_error("empty integer part"));
  const std::size_t n = TRY(integer_part_length(integer_part[0]));
  if (n != integer_part.size()) {
    return fail(invalid_error("invalid integer part of order key: " + std::string(integer_part)));
  }
  return {};
}

Result<std::optional<std::string>> increment_integer_part(std::string_view integer_part) {
  return step_integer_part(integer_part, +1);
}

Result<std::optional<std::string>> decrement_integer_part(std::string_view integer_part) {
  return step_integer_part(integer_part, -1);
}

Result<std::string> midpoint_fraction(std::string_view a, std::optional<std::string_view> b) {
  // Each round either finishes or moves past a shared or neighbouring digit,
  // appending it to the result, so the loop ends within the longer input.
  std::string out;
  for (;;) {
    // This also refuses an empty `b`, as nothing sorts below it; the first digit of `b` can
    // therefore be read further down.
    if (b && !(a < *b)) return fail(not_below(a, *b));
    if (b && !b->empty() && b->back() == '0') {
      return fail(invalid_error("order key has a trailing zero: " + std::string(*b)));
    }
    if (!a.empty() && a.back() == '0') return fail(invalid_error("order key has a trailing zero: " + std::string(a)));

    if (b && !b->empty()) {
      // A missing digit of `a` counts as "0". For an empty `a` and `b` "01" the shared "0" is
      // moved to the result and the search goes on below "1".
      std::size_t n = 0;
      while (n < b->size() && (n < a.size() ? a[n] : '0') == (*b)[n]) ++n;
      if (n > 0) {
        out.append(b->substr(0, n));
        a = n < a.size() ? a.substr(n) : std::string_view();
        b = b->substr(n);
        continue;
      }
    }

    int da = 0;
    if (!a.empty()) da = TRY(order_key_digit(a[0]));
    // An absent upper bound acts as a digit one past "z", so an empty `a` gives (0 + 62 + 1) / 2 =
    // 31, which is "V".
    int db = kBase;
    if (b) db = TRY(order_key_digit((*b)[0]));
    if (db - da > 1) {
      out.push_back(digit_char((da + db + 1) / 2));
      return out;
    }
    // The digits are neighbours, but the first digit of a longer `b` sorts below `b` and above
    // `a`: "1" and "25" give "2".
    if (b && b->size() > 1) {
      out.push_back((*b)[0]);
      return out;
    }
    // Keeping the digit of `a` already puts the result below `b`, so the bound is dropped and only
    // `a` must still be passed: "1" and "2" give "1V".
    out.push_back(digit_char(da));
    a = a.empty() ? std::string_view() : a.substr(1);
    b.reset();
  }
}

Result<std::string> order_key_between(std::optional<std::string_view> lower, std::optional<std::string_view> upper) {
  if (lower) {
    TRY(validate_order_key(*lower));
  }

  if (!lower) {
    if (!upper) return std::string("a0");
    TRY(validate_order_key(*upper));
    // Dereferenced unchecked because validate_order_key has just split the same key successfully.
    const auto ib = *order_key_integer_part(*upper);
    const auto fb = upper->substr(ib.size());
    if (ib == kSmallestInteger) {
      return std::string(ib) + TRY(midpoint_fraction("", fb));
    }
    // An integer part without its fraction sorts before the full key, so "a0" goes before "a0V".
    if (ib.size() < upper->size()) return std::string(ib);
    auto before = TRY(decrement_integer_part(ib));
    if (!before) return fail(invalid_error("cannot order anything before this"));
    return std::move(*before);
  }

  const auto ia = *order_key_integer_part(*lower);
  const auto fa = lower->substr(ia.size());
  auto after_ia = [&]() -> Result<std::string> {
    return std::string(ia) + TRY(midpoint_fraction(fa, std::nullopt));
  };

  if (!upper) {
    auto next = TRY(increment_integer_part(ia));
    if (!next) return after_ia();  // the largest integer part: grow the fraction instead
    return std::move(*next);
  }

  TRY(validate_order_key(*upper));
  if (!(*lower < *upper)) return fail(not_below(*lower, *upper));
  const auto ib = *order_key_integer_part(*upper);
  const auto fb = upper->substr(ib.size());
  if (ia == ib) {
    return std::string(ia) + TRY(midpoint_fraction(fa, fb));
  }
  auto next = TRY(increment_integer_part(ia));
  if (!next) return fail(invalid_error("cannot order anything after this"));
  // The next integer part can equal the upper bound, as with "a1V" and "a2"; then the fraction of
  // the lower key grows instead, giving "a1l".
  if (*next < *upper) return std::move(*next);
  return after_ia();
}

}  // namespace wenlo
