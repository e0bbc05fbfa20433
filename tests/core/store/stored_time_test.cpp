/*
 * Checks how timestamps become the text the store keeps and how that text is read back. One test
 * binds a time through an in-memory SQLite statement and reads the row again, and the next
 * compares the written text with its T-separated form. The last two feed text to the lenient
 * reader and to the parser that insists on an offset. Many cases share the instant 1714555800,
 * which is 2024-05-01 09:30:00 UTC, so wall times can be checked against one date.
 */
#include "core/store/stored_time.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace wenlo {
namespace {

TEST(StoredTime, TimestampsBindInTheStoredForm) {
  auto conn = sqlite::Connection::open(":memory:");
  ASSERT_TRUE(conn);
  auto st = conn->prepare("SELECT ?1, ?2");
  ASSERT_TRUE(st);
  // The second value is an empty optional, which has to come back as nullopt and not as an error
  // or a zero time.
  ASSERT_TRUE(st->bind_all(Timestamp::from_parts(1714555800, 500000000), std::optional<Timestamp>()));
  auto row = st->next();
  // Both checks are needed before the row is used: that the step succeeded, and that it gave a
  // row.
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->text(0).value(), "2024-05-01 09:30:00.500+00:00");
  EXPECT_EQ(read_timestamp_column(**row, 0).value(), Timestamp::from_parts(1714555800, 500000000));
  EXPECT_EQ(read_optional_timestamp_column(**row, 1).value(), std::nullopt);
}

// Fractions are written in groups of three digits: 500000000 ns gives .500, 123456000 gives
// .123456, and zero leaves out the point as well.
TEST(StoredTime, WrittenFormsUseTheFewestFractionDigits) {
  struct Case {
    std::uint32_t nanos;
    const char* stored;
  };
  const Case cases[] = {
      {0, "2024-05-01 09:30:00+00:00"},
      {500000000, "2024-05-01 09:30:00.500+00:00"},
      {123456000, "2024-05-01 09:30:00.123456+00:00"},
      {123456789, "2024-05-01 09:30:00.123456789+00:00"},
  };
  for (const Case& c : cases) {
    Timestamp t = Timestamp::from_parts(1714555800, c.nanos);
    EXPECT_EQ(stored_timestamp_text(t), c.stored);
    // The date takes ten characters here, so index 10 is the separator, and swapping it yields the
    // expected RFC 3339 text without a second column of cases.
    std::string with_t = c.stored;
    with_t[10] = 'T';
    EXPECT_EQ(rfc3339_stored_text(t), with_t);
  }
}

TEST(StoredTime, ReadingAcceptsBothFormsAndTheirOffsets) {
  const Timestamp at = Timestamp::from_parts(1714555800, 0);  // 2024-05-01 09:30:00 UTC
  struct Case {
    const char* text;
    std::optional<Timestamp> read;
  };
  // The instant is the wall time less its offset: 11:30 at +02:00 and 07:00 at -02:30 are both
  // 09:30 UTC. Calendar rules count too, so February 29 is read in 2024 but refused in 2023.
  const Case cases[] = {
      {"2024-05-01 09:30:00+00:00", at},
      {"2024-05-01T09:30:00Z", at},
      {"2024-05-01T09:30:00+00:00", at},
      {"2024-05-01 09:30:00", at},  // no offset: UTC
      {"2024-05-01 11:30:00+02:00", at},
      {"2024-05-01 11:30:00+0200", at},
      {"2024-05-01 11:30:00+02", at},
      {"2024-05-01 07:00:00-02:30", at},
      {"2024-05-01 09:30:00.25+00:00", Timestamp::from_parts(1714555800, 250000000)},
      {"2024-05-01T09:30:00.000000001Z", Timestamp::from_parts(1714555800, 1)},
      {"yesterday", std::nullopt},
      {"2024-05-01", std::nullopt},
      {"2024-05-01x09:30:00Z", std::nullopt},
      {"2024-02-30 09:30:00Z", std::nullopt},
      {"2024-05-01 09:30:00+00:00 ", std::nullopt},
      {"2024-05-01 09:30:00.1234567891Z", std::nullopt},
      {"2024-05-01 24:00:00Z", std::nullopt},
      // The store's own form, and near misses of it.
      {"2024-02-29 09:30:00+00:00", Timestamp::from_parts(1709199000, 0)},
      {"2024-05-01 09:30:00.123456789+00:00", Timestamp::from_parts(1714555800, 123456789)},
      {"2024-05-01 09:30:00.5+00:00", Timestamp::from_parts(1714555800, 500000000)},
      {"2023-02-29 09:30:00+00:00", std::nullopt},
      {"2024-13-01 09:30:00+00:00", std::nullopt},
      {"2024-05-00 09:30:00+00:00", std::nullopt},
      {"2024-05-01 09:60:00+00:00", std::nullopt},
      {"2024-05-01 09:30:60+00:00", std::nullopt},
      {"2024-05-01 24:00:00+00:00", std::nullopt},
      {"2024-05-01 09:30:00.+00:00", std::nullopt},
      {"2024-05-01 09:30:00.1234567891+00:00", std::nullopt},
      {"2024-05-01 09:30:00,5+00:00", std::nullopt},
      {"2024-05-01 09:3a:00+00:00", std::nullopt},
      {"2024-05-01 09:30:00.5a+00:00", std::nullopt},
      {"+2024-05-01 09:30:00+00:00", std::nullopt},
      // Years outside 0000-9999 as earlier builds wrote them; a sign on a
      // year that needs none is not one of them.
      {"+10000-01-01 04:00:00+00:00", Timestamp::from_parts(253402315200, 0)},
      {"+10000-01-01T04:00:00Z", Timestamp::from_parts(253402315200, 0)},
      {"-0001-06-01 00:00:00+00:00", Timestamp::from_civil(-1, 6, 1, 0, 0)},
      {"-9999-01-01T00:00:00+00:00", Timestamp::from_civil(-9999, 1, 1, 0, 0)},
      {"-0000-01-01 00:00:00+00:00", std::nullopt},
      {"+9999-01-01 00:00:00+00:00", std::nullopt},
      {"+100-01-01 00:00:00+00:00", std::nullopt},
  };
  for (const Case& c : cases) {
    auto t = read_stored_timestamp(c.text);
    // A failed read is mapped to nullopt, so one comparison covers accepted and refused texts
    // alike; which error came back is not looked at.
    EXPECT_EQ(t ? std::optional<Timestamp>(*t) : std::nullopt, c.read) << c.text;
  }
}

TEST(StoredTime, ParseForComparingNeedsAnOffset) {
  // Two failed parses might compare equal too, so the next line shows that a value really came
  // out.
  EXPECT_EQ(parse_stored_timestamp("2024-05-01T09:30:00Z"), parse_stored_timestamp("2024-05-01 09:30:00+00:00"));
  EXPECT_TRUE(parse_stored_timestamp("2024-05-01 09:30:00+00:00"));
  EXPECT_FALSE(parse_stored_timestamp("yesterday"));
  EXPECT_FALSE(parse_stored_timestamp("2024-05-01 09:30:00"));
}

}  // namespace
}  // namespace wenlo
