/*
 * Converts between instants, calendar dates and RFC 3339 text. An instant is whole seconds since
 * 1970 plus a nanosecond part that counts forward even before 1970, so splitting it into days or
 * milliseconds goes through floor_div. Parsing runs in two stages: the scan functions move one
 * shared Scanner along the text and fill a Fields, then parse_timestamp checks the ranges and
 * applies the offset. Printing goes the other way, through date() and seconds_of_day(). The two
 * day-count functions carry the calendar arithmetic for both directions.
 */
#include "core/base/timestamp.hpp"

#include <cstdio>
#include <optional>

namespace wenlo {

namespace {

// The scan functions return one of these on failure and null on success, so `if (auto e = ...)`
// means "if it failed".
constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kTooShort = "premature end of input";
constexpr const char* kTooLong = "trailing input";

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Floor division for negative seconds.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division truncates toward zero; a remainder with operands of opposite sign means the
  // quotient is one too high. For -1 / 86400 it gives 0, corrected to -1, which puts second -1 on
  // the last day of 1969.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The text scanner follows the relaxed RFC 3339 grammar: each number may be
// preceded by white space, and a failure names the first thing that is off.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  std::string_view rest() const { return s_; }
  bool empty() const { return s_.empty(); }
  char peek() const { return s_.front(); }
  void skip(std::size_t n) { s_.remove_prefix(n); }

  void trim_start() {
    while (!s_.empty()) {
      std::size_t n = white_space_length(s_);
      if (n == 0) break;
      s_.remove_prefix(n);
    }
  }

  // Digits, at least `min` and at most `max`.
  const char* number(std::size_t min, std::size_t max, std::int64_t& out) {
    // On failure neither the position nor `out` changes. Reading stops at `max` digits even if
    // more follow, so a five-digit year leaves its last digit behind and fails at the '-' that
    // should come next.
    if (s_.size() < min) return kTooShort;
    std::int64_t n = 0;
    std::size_t i = 0;
    for (; i < max && i < s_.size(); ++i) {
      char c = s_[i];
      if (c < '0' || c > '9') {
        if (i < min) return kInvalid;
        break;
      }
      if (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, c - '0', &n)) return kOutOfRange;
    }
    s_.remove_prefix(i);
    out = n;
    return nullptr;
  }

  const char* literal(char c) {
    if (s_.empty()) return kTooShort;
    if (s_.front() != c) return kInvalid;
    s_.remove_prefix(1);
    return nullptr;
  }

  // Unicode White_Space as UTF-8, the characters Rust's trim_start removes.
  static std::size_t white_space_length(std::string_view s) {
    // The text must not be empty, since byte 0 is read at once; both callers check first. The cast
    // to unsigned lets bytes from 0x80 up compare correctly where char is signed.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
    if (c == 0xc2 && s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xa0)) return 2;
    if (c == 0xe1 && s.size() >= 3 && b(1) == 0x9a && b(2) == 0x80) return 3;
    if (c == 0xe2 && s.size() >= 3) {
      if (b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8a) || b(2) == 0xa8 || b(2) == 0xa9 || b(2) == 0xaf)) return 3;
      if (b(1) == 0x81 && b(2) == 0x9f) return 3;
    }
    if (c == 0xe3 && s.size() >= 3 && b(1) == 0x80 && b(2) == 0x80) return 3;
    return 0;
  }

 private:
  std::string_view s_;
};

struct Fields {
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanos = 0, offset = 0;
};

const char* scan_unsigned(Scanner& sc, std::size_t width, std::int64_t& out) {
  // One digit is enough, so "2024-1-5" reads like "2024-01-05"; `width` is only the upper limit.
  sc.trim_start();
  return sc.number(1, width, out);
}

const char* scan_date(Scanner& sc, Fields& f) {
  if (auto e = scan_unsigned(sc, 4, f.year)) return e;
  sc.trim_start();
  if (auto e = sc.literal('-')) return e;
  if (auto e = scan_unsigned(sc, 2, f.month)) return e;
  sc.trim_start();
  if (auto e = sc.literal('-')) return e;
  return scan_unsigned(sc, 2, f.day);
}

const char* scan_time(Scanner& sc, Fields& f) {
  if (auto e = scan_unsigned(sc, 2, f.hour)) return e;
  sc.trim_start();
  if (auto e = sc.literal(':')) return e;
  if (auto e = scan_unsigned(sc, 2, f.minute)) return e;
  sc.trim_start();
  if (auto e = sc.literal(':')) return e;
  if (auto e = scan_unsigned(sc, 2, f.second)) return e;
  if (!sc.empty() && sc.peek() == '.') {
    sc.skip(1);
    // The digit count comes from how far the scanner moved, because leading zeros do not show in
    // the value: ".05" and ".5" both read as 5.
    std::size_t before = sc.rest().size();
    std::int64_t v = 0;
    if (auto e = sc.number(1, 9, v)) return e;
    std::size_t digits = before - sc.rest().size();
    static constexpr std::int64_t kScale[10] = {0, 100000000, 10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};
    // Scales the fraction to nanoseconds: ".25" has 2 digits, so 25 * 10,000,000 = 250,000,000.
    // Digits past the ninth are dropped, not rounded.
    f.nanos = v * kScale[digits];
    while (!sc.empty() && sc.peek() >= '0' && sc.peek() <= '9') sc.skip(1);  // digits past the ninth
  }
  // scan_offset does not skip blanks at its start, so those between the time and the offset must
  // go here.
  sc.trim_start();
  return nullptr;
}

const char* scan_offset(Scanner& sc, Fields& f) {
  std::string_view r = sc.rest();
  if (r.size() >= 3) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "UTC", "utc" and "Utc" all
    // match.
    auto lower = [](char c) { return static_cast<char>(c | 0x20); };
    if (lower(r[0]) == 'u' && lower(r[1]) == 't' && lower(r[2]) == 'c') {
      sc.skip(3);
      f.offset = 0;
      return nullptr;
    }
  }
  if (sc.empty()) return kTooShort;
  if (sc.peek() == 'Z' || sc.peek() == 'z') {
    sc.skip(1);
    f.offset = 0;
    return nullptr;
  }
  bool negative;
  if (sc.peek() == '+') {
    negative = false;
    sc.skip(1);
  } else if (sc.peek() == '-') {
    negative = true;
    sc.skip(1);
  } else if (sc.rest().starts_with("\xe2\x88\x92")) {  // U+2212 MINUS SIGN
    negative = true;
    sc.skip(3);
  } else {
    return kInvalid;
  }
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  r = sc.rest();
  if (r.size() < 2) return kTooShort;
  // Hours need exactly two digits, unlike the date and time fields: "+5:30" fails on the colon.
  // Values up to 99 pass here, and parse_timestamp later limits the whole offset to less than a
  // day.
  if (!digit(r[0]) || !digit(r[1])) return kInvalid;
  std::int64_t hours = (r[0] - '0') * 10 + (r[1] - '0');
  sc.skip(2);
  // A colon or white space may separate hours from minutes.
  while (!sc.empty()) {
    // Any run of colons and blanks is skipped, including none, so "+0530", "+05:30" and "+05 : 30"
    // read alike.
    if (sc.peek() == ':') {
      sc.skip(1);
      continue;
    }
    std::size_t n = Scanner::white_space_length(sc.rest());
    if (n == 0) break;
    sc.skip(n);
  }
  r = sc.rest();
  if (r.size() < 2) return kTooShort;
  // Tested before the general digit check so that minutes 60 to 99 are reported as out of range,
  // not as invalid characters.
  if (r[0] >= '6' && r[0] <= '9' && digit(r[1])) return kOutOfRange;
  if (!(r[0] >= '0' && r[0] <= '5') || !digit(r[1])) return kInvalid;
  std::int64_t minutes = (r[0] - '0') * 10 + (r[1] - '0');
  sc.skip(2);
  std::int64_t secs = hours * 3600 + minutes * 60;
  f.offset = negative ? -secs : secs;
  return nullptr;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // therefore belong to the year before.
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  // (153 * n + 2) / 5 is the number of days before the nth month after March: 0 for March, 31 for
  // April, 61 for May.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146,097 days. For 1970-01-01, era 4 gives 584,388 and the day within
  // the era is 135,080; together they make 719,468, so the result is 0.
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. On the era's last day, 146,096, this is
  // (146,096 - 100 + 4 - 1) / 365 = 399; without the last term it would give 400, a year too many.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  // Undoes the month formula of days_from_civil: day 31 after March 1 gives mp = 157 / 153 = 1 and
  // d = 31 - 31 + 1, which is April 1.
  const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return CivilDate{y + (m <= 2), m, d};
}

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap(year)) return 29;
  // The month must be 1 to 12, as it indexes the table directly; both callers in this file check
  // it first.
  return kDays[month - 1];
}

Timestamp Timestamp::from_unix_millis(std::int64_t millis) {
  std::int64_t s = floor_div(millis, 1000);
  // Flooring keeps the nanosecond part positive: -1 ms becomes second -1 with 999,000,000 ns.
  return Timestamp(s, static_cast<std::uint32_t>((millis - s * 1000) * 1000000));
}

bool is_keepable(const Timestamp& t) {
  static const std::int64_t kFirst = days_from_civil(0, 1, 1) * 86400;
  static const std::int64_t kLast = days_from_civil(9999, 12, 31) * 86400 + 86399;
  // Comparing seconds alone is enough: any fraction within the last second of 9999 still counts as
  // kept.
  return t.seconds() >= kFirst && t.seconds() <= kLast;
}

std::int64_t Timestamp::unix_millis() const { return seconds_ * 1000 + nanos_ / 1000000; }

CivilDate Timestamp::date() const { return civil_from_days(floor_div(seconds_, 86400)); }

std::int64_t Timestamp::seconds_of_day() const { return seconds_ - floor_div(seconds_, 86400) * 86400; }

std::optional<Timestamp> Timestamp::from_civil(std::int64_t year, unsigned month, unsigned day,
                                                std::int64_t second_of_day, std::uint32_t nanos) {
  // The month test must come before days_in_month, which would otherwise read outside its table.
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
    return std::nullopt;
  // second_of_day is added without a range check of its own, so 86,400 lands on the next day;
  // plus_seconds(0) only applies the year limits to the sum.
  return Timestamp(days_from_civil(year, month, day) * 86400 + second_of_day, nanos).plus_seconds(0);
}

std::optional<Timestamp> Timestamp::plus_seconds(std::int64_t seconds) const {
  static const std::int64_t kMin = days_from_civil(kMinYear, 1, 1) * 86400;
  static const std::int64_t kMax = days_from_civil(kMaxYear, 12, 31) * 86400 + 86399;
  std::int64_t s;
  // The overflow test comes first, because `s` holds the true sum only if the addition fitted.
  if (__builtin_add_overflow(seconds_, seconds, &s) || s < kMin || s > kMax) return std::nullopt;
  return Timestamp(s, nanos_);
}

void Timestamp::append_text(std::string& out) const {
  CivilDate d = date();
  std::int64_t sod = seconds_of_day();
  char buf[64];
  char* p = buf;
  auto two = [&](unsigned v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
  };
  if (d.year >= 0 && d.year <= 9999) {
    two(static_cast<unsigned>(d.year / 100));
    two(static_cast<unsigned>(d.year % 100));
  } else {
    // A sign and at least four digits: year -1 prints as "-0001" and 10000 as "+10000".
    p += std::snprintf(p, 16, "%+05lld", static_cast<long long>(d.year));
  }
  *p++ = '-';
  two(d.month);
  *p++ = '-';
  two(d.day);
  *p++ = 'T';
  two(static_cast<unsigned>(sod / 3600));
  *p++ = ':';
  two(static_cast<unsigned>(sod / 60 % 60));
  *p++ = ':';
  two(static_cast<unsigned>(sod % 60));
  if (nanos_ != 0) {
    // Picks the shortest of 3, 6 or 9 digits that loses nothing: 500,000,000 prints as ".500",
    // 1,000 as ".000001" and 1,500 as ".000001500".
    unsigned digits = nanos_ % 1000000 == 0 ? 3 : nanos_ % 1000 == 0 ? 6 : 9;
    std::uint32_t v = nanos_;
    for (unsigned i = digits; i < 9; ++i) v /= 10;
    *p++ = '.';
    // Filled from the right, since the remainder by 10 yields the last digit first; this also
    // keeps leading zeros.
    for (unsigned i = digits; i-- > 0;) {
      p[i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    p += digits;
  }
  *p++ = 'Z';
  out.append(buf, p);
}

std::string Timestamp::to_text() const {
  std::string s;
  append_text(s);
  return s;
}

std::expected<Timestamp, std::string> parse_timestamp(std::string_view text) {
  Scanner sc(text);
  Fields f;
  auto failed = [](const char* e) { return std::unexpected<std::string>(e); };
  if (auto e = scan_date(sc, f)) return failed(e);
  if (sc.empty()) return failed(kTooShort);
  char sep = sc.peek();
  // No blanks are trimmed before this point, because a blank can itself be the separator; further
  // blanks after it are skipped by scan_time.
  if (sep != 'T' && sep != 't' && sep != ' ') return failed(kInvalid);
  sc.skip(1);
  if (auto e = scan_time(sc, f)) return failed(e);
  if (auto e = scan_offset(sc, f)) return failed(e);
  sc.trim_start();
  if (!sc.empty()) return failed(kTooLong);

  // Field ranges, then the calendar, then the offset.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 || f.second > 60)
    return failed(kOutOfRange);
  if (f.year < Timestamp::kMinYear || f.year > Timestamp::kMaxYear ||
      f.day > days_in_month(f.year, static_cast<unsigned>(f.month)))
    return failed(kOutOfRange);
  if (f.offset <= -86400 || f.offset >= 86400) return failed(kOutOfRange);
  // A leap second reads as the last nanosecond-free instant it stands for: the next second.
  std::int64_t sod = f.hour * 3600 + f.minute * 60 + f.second;
  // Starts from midnight and then adds the time less the offset in one step: 10:00:00+02:00 is
  // 36,000 - 7,200 = 28,800 seconds, or 08:00:00 UTC, and a negative result moves to the day
  // before.
  auto local = Timestamp::from_civil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day), 0,
                                     static_cast<std::uint32_t>(f.nanos));
  if (!local) return failed(kOutOfRange);
  auto utc = local->plus_seconds(sod - f.offset);
  // The offset can push a valid local date out of the kept years: 0000-01-01T00:00:00+01:00 falls
  // an hour before year 0.
  if (!utc || !is_keepable(*utc)) return failed(kOutOfRange);
  return *utc;
}

}  // namespace wenlo
