/*
 * Turns timestamps into the database's text and back. Writing takes Timestamp's own UTC text and
 * swaps its ending and separator. Reading first tries a fixed-position parse of the form the store
 * writes, then falls back to a cursor-based reader that takes the looser forms and moves the
 * result to UTC by its offset. The column readers turn a refused text into a conversion error of
 * that column, and the binding sends a Timestamp parameter through the same writer as
 * stored_timestamp_text.
 */
#include "core/store/stored_time.hpp"

#include "core/base/try.hpp"

namespace wenlo {

namespace {

// Timestamp::to_text ends in "Z"; the database carries the offset spelled out.
std::string with_zero_offset(const Timestamp& t, char separator) {
  std::string s = t.to_text();
  // Dropping the final Z makes room for the offset: "2024-05-01T09:30:00Z" becomes "2024-05-01
  // 09:30:00+00:00" when the separator is a space.
  s.pop_back();
  s += "+00:00";
  auto tpos = s.find('T');
  if (tpos != std::string::npos) s[tpos] = separator;
  return s;
}

// Cursor over the text being read. After a failed step the caller must give up the whole read,
// since year and fraction may have moved the cursor already.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  bool done() const { return pos_ == s_.size(); }
  // The '\0' past the end matches none of the characters this code asks for, so eat needs no
  // length check of its own.
  char peek() const { return done() ? '\0' : s_[pos_]; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // Exactly n digits.
  bool digits(std::size_t n, std::int64_t& out) {
    if (s_.size() - pos_ < n) return false;
    std::int64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      char c = s_[pos_ + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    pos_ += n;
    out = v;
    return true;
  }
  // A year as Timestamp writes it: four digits, or outside 0000-9999 a sign
  // and at least four ("+10000", "-0001"), which earlier builds stored.
  bool year(std::int64_t& out) {
    bool negative = peek() == '-';
    if (!eat('+') && !eat('-')) return digits(4, out);
    std::int64_t v = 0;
    std::size_t n = 0;
    for (; !done() && peek() >= '0' && peek() <= '9' && n < 7; ++n, ++pos_) v = v * 10 + (peek() - '0');
    // So "+9999" and "-0000" are refused, as the four-digit form covers them. The loop stops at
    // seven digits, and an eighth then fails where the caller expects '-'.
    if (n < 4 || (!negative && v <= 9999) || (negative && v == 0)) return false;
    out = negative ? -v : v;
    return true;
  }
  // One to nine fraction digits as nanoseconds.
  bool fraction(std::int64_t& nanos) {
    std::size_t n = 0;
    std::int64_t v = 0;
    while (!done() && peek() >= '0' && peek() <= '9') {
      if (n == 9) return false;
      v = v * 10 + (peek() - '0');
      ++pos_;
      ++n;
    }
    if (n == 0) return false;
    // Scales to nanoseconds: "5" has one digit, so it is multiplied by ten eight times, giving
    // 500000000.
    for (std::size_t i = n; i < 9; ++i) v *= 10;
    nanos = v;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

bool read_offset(Reader& r, std::int64_t& seconds) {
  if (r.done()) {
    seconds = 0;
    return true;
  }
  if (r.eat('Z')) {
    seconds = 0;
    return r.done();
  }
  bool negative = r.peek() == '-';
  if (!r.eat('+') && !r.eat('-')) return false;
  std::int64_t hours = 0, minutes = 0;
  if (!r.digits(2, hours)) return false;
  if (!r.done()) {
    // The colon is optional, so "-05:30" and "-0530" both give -(5 * 3600 + 30 * 60) = -19800.
    r.eat(':');
    if (!r.digits(2, minutes)) return false;
  }
  if (hours > 23 || minutes > 59) return false;
  seconds = (negative ? -1 : 1) * (hours * 3600 + minutes * 60);
  return r.done();
}

// Exactly `n` digits at `at`, or -1.
std::int64_t fixed_digits(std::string_view s, std::size_t at, std::size_t n) {
  std::int64_t v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// The form the store writes itself, "2024-05-01 09:30:00.5+00:00", read
// without the general reader's steps: nearly every stored value has it, and
// a task list reads several per task. Anything else is left to the reader.
std::optional<Timestamp> read_own_form(std::string_view s) {
  constexpr std::string_view kZeroOffset = "+00:00";
  constexpr std::size_t kShortest = 19 + kZeroOffset.size();
  // The length check comes first because the lines below index fixed positions. 19 characters
  // reach the end of the seconds; the 10 extra allow a point and nine fraction digits.
  if (s.size() < kShortest || s.size() > kShortest + 10 || !s.ends_with(kZeroOffset)) return std::nullopt;
  if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
  std::int64_t year = fixed_digits(s, 0, 4), month = fixed_digits(s, 5, 2), day = fixed_digits(s, 8, 2);
  std::int64_t hour = fixed_digits(s, 11, 2), minute = fixed_digits(s, 14, 2), second = fixed_digits(s, 17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59)
    return std::nullopt;
  std::int64_t nanos = 0;
  const std::size_t fraction = s.size() - kShortest;  // with its point
  if (fraction == 1 || (fraction > 1 && s[19] != '.')) return std::nullopt;
  if (fraction > 1) {
    nanos = fixed_digits(s, 20, fraction - 1);
    if (nanos < 0) return std::nullopt;
    for (std::size_t i = fraction - 1; i < 9; ++i) nanos *= 10;
  }
  // A date that from_civil refuses comes back empty, and the general reader then words the error.
  return Timestamp::from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day),
                               hour * 3600 + minute * 60 + second, static_cast<std::uint32_t>(nanos));
}

}  // namespace

std::string stored_timestamp_text(const Timestamp& t) { return with_zero_offset(t, ' '); }

std::string rfc3339_stored_text(const Timestamp& t) { return with_zero_offset(t, 'T'); }

std::expected<Timestamp, std::string> read_stored_timestamp(std::string_view text) {
  if (auto own = read_own_form(text)) return *own;
  auto bad = [&] { return std::unexpected("not a stored timestamp: " + std::string(text)); };
  Reader r(text);
  std::int64_t year, month, day, hour, minute, second, nanos = 0, offset = 0;
  if (!r.year(year) || !r.eat('-') || !r.digits(2, month) || !r.eat('-') || !r.digits(2, day)) return bad();
  if (!r.eat('T') && !r.eat(' ')) return bad();
  if (!r.digits(2, hour) || !r.eat(':') || !r.digits(2, minute) || !r.eat(':') || !r.digits(2, second)) return bad();
  if (r.eat('.') && !r.fraction(nanos)) return bad();
  if (!read_offset(r, offset)) return bad();
  if (hour > 23 || minute > 59 || second > 59) return bad();
  auto t = Timestamp::from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day),
                                 hour * 3600 + minute * 60 + second, static_cast<std::uint32_t>(nanos));
  if (!t) return bad();
  // Local time minus its offset is UTC: "11:30:00+02:00" has the offset 7200 and gives 09:30:00. A
  // shift that fails counts as a bad value too.
  auto utc = t->plus_seconds(-offset);
  if (!utc) return bad();
  return *utc;
}

std::optional<Timestamp> parse_stored_timestamp(std::string_view text) {
  auto t = parse_timestamp(text);
  if (!t) return std::nullopt;
  return *t;
}

Result<Timestamp> read_timestamp_column(const sqlite::Row& row, int i) {
  auto text = TRY(row.text_view(i));
  auto t = read_stored_timestamp(text);
  if (!t) return fail(row.conversion_error(i, t.error()));
  return *t;
}

Result<std::optional<Timestamp>> read_optional_timestamp_column(const sqlite::Row& row, int i) {
  auto text = TRY(row.optional_text_view(i));
  // NULL is a valid empty value here, while text that cannot be read still fails.
  if (!text) return std::optional<Timestamp>();
  auto t = read_stored_timestamp(*text);
  if (!t) return fail(row.conversion_error(i, t.error()));
  return std::optional<Timestamp>(*t);
}

}  // namespace wenlo

wenlo::Status wenlo::sqlite::Binding<wenlo::Timestamp>::bind(Statement& st, int i, const Timestamp& v) {
  return st.bind(i, std::string_view(stored_timestamp_text(v)));
}
