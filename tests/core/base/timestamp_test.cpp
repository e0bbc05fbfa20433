/*
 * Checks timestamps as text in both directions, and the calendar arithmetic on day numbers.
 * Writing is tested from seconds and nanoseconds since 1970, while parsing is tested by writing
 * the result back in its UTC form. The two sides differ in range: the writer can express years
 * outside 0000 to 9999 with a sign, but the parser refuses them.
 */
#include "core/base/timestamp.hpp"

#include <gtest/gtest.h>

namespace wenlo {
namespace {

TEST(Timestamp, WritesFractionByPrecision) {
  struct Case {
    std::int64_t seconds;
    std::uint32_t nanos;
    const char* text;
  };
  // The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: 123000 ns is 123
  // microseconds and needs six, 100 ns needs nine. Nanoseconds count forward from the second even
  // before 1970, so {-1, 999999999} is one nanosecond before the epoch.
  const Case cases[] = {
      {0, 0, "1970-01-01T00:00:00Z"},
      {1714557600, 500000000, "2024-05-01T10:00:00.500Z"},
      {1714557600, 123000, "2024-05-01T10:00:00.000123Z"},
      {1714557600, 100, "2024-05-01T10:00:00.000000100Z"},
      {-1, 999999999, "1969-12-31T23:59:59.999999999Z"},
      {253402300800, 0, "+10000-01-01T00:00:00Z"},
      {-62167219201, 0, "-0001-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(Timestamp::from_parts(c.seconds, c.nanos).to_text(), c.text) << c.text;
}

TEST(Timestamp, ParsesRelaxedForms) {
  struct Case {
    const char* input;
    const char* written;
  };
  // The offset is subtracted to reach UTC: 12:00 at +02:00 and 08:30 at -01:30 both become 10:00.
  // Range is judged after that step, so 01:00 at +01:00 on the first day of year 0 is still
  // accepted.
  const Case cases[] = {
      {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01 10:00:00z", "2024-05-01T10:00:00Z"},
      {"2024-05-01t10:00:00 UTC", "2024-05-01T10:00:00Z"},
      {"2024-05-01T12:00:00+02:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01T12:00:00+0200", "2024-05-01T10:00:00Z"},
      {"2024-05-01T08:30:00-01:30", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00.1234567891234Z", "2024-05-01T10:00:00.123456789Z"},
      {"2024-05-01T10:00:00.5Z", "2024-05-01T10:00:00.500Z"},
      {" 2024 - 05 - 01T10 : 00 : 00 Z", "2024-05-01T10:00:00Z"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
      // The first and last instants of the kept years.
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
      {"0000-01-01T01:00:00+01:00", "0000-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59.999999999Z"},
      {"9999-12-31T22:59:59-01:00", "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) {
    auto t = parse_timestamp(c.input);
    // The assertion leaves the test on a failed parse, so the dereference below has a value to
    // read.
    ASSERT_TRUE(t.has_value()) << c.input << ": " << t.error();
    EXPECT_EQ(t->to_text(), c.written) << c.input;
  }
}

TEST(Timestamp, RefusesWithParseMessages) {
  struct Case {
    const char* input;
    const char* message;
  };
  // The messages separate text that ends too early, text with a wrong character, and well-formed
  // text with an impossible value. The last two rows have valid fields but leave the kept years
  // once moved to UTC: 23:00 at -05:00 is 04:00 on the first day of year 10000.
  const Case cases[] = {
      {"2024-05-01", "premature end of input"},
      {"", "premature end of input"},
      {"2024-05-01X10:00:00Z", "input contains invalid characters"},
      {"2024/05/01T10:00:00Z", "input contains invalid characters"},
      {"2024-05-01T10:00:00Z x", "trailing input"},
      {"2024-05-01T10:00:00", "premature end of input"},
      {"2024-13-01T10:00:00Z", "input is out of range"},
      {"2023-02-29T10:00:00Z", "input is out of range"},
      {"2024-05-01T24:00:00Z", "input is out of range"},
      {"2024-05-01T10:00:00+24:00", "input is out of range"},
      {"2024-05-01T10:00:00+01:60", "input is out of range"},
      {"2024-05-01T10:00:00+1", "premature end of input"},
      {"abc", "input contains invalid characters"},
      // Years are four digits without a sign, and the instant stays in them.
      {"+10000-01-01T00:00:00Z", "input contains invalid characters"},
      {"10000-01-01T00:00:00Z", "input contains invalid characters"},
      {"-0001-12-31T23:59:59Z", "input contains invalid characters"},
      {"-9999-01-01T00:00:00Z", "input contains invalid characters"},
      {"9999-12-31T23:00:00-05:00", "input is out of range"},
      {"0000-01-01T00:30:00+01:00", "input is out of range"},
  };
  for (const auto& c : cases) {
    auto t = parse_timestamp(c.input);
    ASSERT_FALSE(t.has_value()) << c.input;
    EXPECT_EQ(t.error(), c.message) << c.input;
  }
}

TEST(Timestamp, CivilDaysRoundTrip) {
  // The day numbers sit at the edges of the calendar arithmetic: -719468 is 0000-03-01, 0 is
  // 1970-01-01, 59 is 1970-03-01, 11016 is the leap day 2000-02-29 and 2932896 is 9999-12-31.
  for (std::int64_t days : {-719468LL, -1LL, 0LL, 59LL, 11016LL, 2932896LL}) {
    CivilDate d = civil_from_days(days);
    EXPECT_EQ(days_from_civil(d.year, d.month, d.day), days);
  }
  // A century year is a leap year only when 400 divides it, which 2000 passes and 1900 fails.
  EXPECT_EQ(days_in_month(2000, 2), 29u);
  EXPECT_EQ(days_in_month(1900, 2), 28u);
}

}  // namespace
}  // namespace wenlo
