// An instant in UTC with nanosecond precision, wider than the range of
// std::chrono::system_clock::time_point, and its text form.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace wenlo {

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

class Timestamp {
 public:
  // Years the type can hold (those of the widest calendar the stored data uses).
  static constexpr std::int64_t kMinYear = -262143;
  static constexpr std::int64_t kMaxYear = 262142;

  constexpr Timestamp() = default;
  // Seconds since the Unix epoch and the sub-second part (0..999'999'999).
  static constexpr Timestamp from_parts(std::int64_t seconds, std::uint32_t nanos) { return Timestamp(seconds, nanos); }
  static Timestamp from_unix_millis(std::int64_t millis);

  std::int64_t seconds() const { return seconds_; }
  std::uint32_t nanos() const { return nanos_; }
  std::int64_t unix_millis() const;
  CivilDate date() const;
  // Seconds into the day, 0..86399.
  std::int64_t seconds_of_day() const;

  // Checked arithmetic: nullopt when the result leaves the representable years.
  std::optional<Timestamp> plus_seconds(std::int64_t seconds) const;
  static std::optional<Timestamp> from_civil(std::int64_t year, unsigned month, unsigned day, std::int64_t second_of_day,
                                             std::uint32_t nanos);

  // "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z"; signed years outside 0..9999.
  std::string to_text() const;
  void append_text(std::string& out) const;

  friend constexpr auto operator<=>(const Timestamp&, const Timestamp&) = default;

 private:
  constexpr Timestamp(std::int64_t s, std::uint32_t n) : seconds_(s), nanos_(n) {}
  std::int64_t seconds_ = 0;
  std::uint32_t nanos_ = 0;
};

// The instants Wenlo keeps: the years 0000 to 9999 in UTC. What enters
// (arguments, files, pulled changes) and what date arithmetic makes must lie
// in them; the type holds more only so that rows earlier builds wrote still read.
bool is_keepable(const Timestamp& t);

// Reads RFC 3339 text (relaxed: 't' or a blank as separator, blanks between
// parts, "UTC" or a numeric offset; the year has at most four digits and no
// sign). Fails with one of the fixed parse messages ("premature end of
// input", "trailing input", ...); an instant outside the kept years is "input
// is out of range".
std::expected<Timestamp, std::string> parse_timestamp(std::string_view text);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);
CivilDate civil_from_days(std::int64_t days);
unsigned days_in_month(std::int64_t year, unsigned month);

}  // namespace wenlo
