/*
 * Reads JSON straight from a text with one forward-moving cursor, i_, filling typed values or
 * building a Value tree. Readers skip whitespace, peek at the next byte, choose a branch and then
 * consume. The first failure is kept and travels up as false or -1; one raised without a position
 * gets it later from fix_position(). Opening a list or record takes one level of depth, which the
 * matching end call gives back. Keys and words share scratch_, so a key view lasts only until the
 * next string is scanned into it.
 */
#include "core/json/text_reader.hpp"

#include "core/json/utf8_scan.hpp"
#include "core/json/value_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace wenlo::json {

using namespace syntax;

// ---------------------------------------------------------------- failures

JsonError TextReader::at(std::size_t index, std::string message) const {
  std::size_t line = 1, start = 0;
  for (std::size_t k = 0; k < index; ++k) {
    if (s_[k] == '\n') {
      ++line;
      start = k + 1;
    }
  }
  return JsonError{std::move(message), static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(index - start)};
}

// Later failures are dropped, so closing steps that run after an error cannot hide its cause. The
// constant false lets callers return the call itself.
bool TextReader::record(JsonError e) {
  if (!failed_) {
    failed_ = true;
    err_ = std::move(e);
  }
  return false;
}

// For a byte already consumed: i_ is past it, so the column counts it.
bool TextReader::error(const char* message) { return record(at(i_, message)); }

// For a byte only peeked at: one is added so that the column counts it too, held to the text's
// size at the end of input.
bool TextReader::peek_error(const char* message) { return record(at(std::min(s_.size(), i_ + 1), message)); }

// Leaves line and column empty, since the message is often made before the cursor reaches the
// place to report. A later fix_position() fills them in.
bool TextReader::fail(std::string message) { return record(JsonError{std::move(message), {}, {}}); }

// Locks the error so that the fix_position() calls of enclosing readers leave it without a
// position.
bool TextReader::fail_without_position(JsonError e) {
  if (failed_) return false;
  e.line.reset();
  e.column.reset();
  record(std::move(e));
  locked_ = true;
  return false;
}

// Keeps a position that is already set, so the innermost reader to call this decides it and outer
// calls change nothing.
void TextReader::fix_position() {
  if (failed_ && !locked_ && !err_.line) err_ = at(i_, std::move(err_.message));
}

// To be called after the top-level value: whitespace may follow it, but another byte is an error.
bool TextReader::finish() {
  if (failed_) return false;
  if (parse_whitespace() >= 0) return peek_error(kTrailingCharacters);
  return true;
}

// ---------------------------------------------------------------- lexing

int TextReader::parse_whitespace() {
  while (i_ < s_.size()) {
    char c = s_[i_];
    // The byte stays unconsumed and is returned as 0 to 255. Going through unsigned char keeps
    // byte 0xff apart from the -1 that means end of input.
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
      ++i_;
    else
      return static_cast<unsigned char>(c);
  }
  return -1;
}

// Whitespace is skipped even when the text does not match, which does no harm as the other readers
// skip it too. A mismatch is not recorded as a failure, so the caller can try something else.
bool TextReader::take_text(std::string_view text) {
  if (failed_ || text.empty()) return false;
  parse_whitespace();
  if (s_.substr(i_, text.size()) != text) return false;
  i_ += text.size();
  return true;
}

// Takes the rest of a literal whose first letter the caller has consumed, such as "ull" after n.
// What follows the literal is left for the caller to judge.
bool TextReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (i_ >= s_.size()) return error(kEofValue);
    char c = s_[i_++];
    if (c != expected) return error(kExpectedIdent);
  }
  return true;
}

// On reaching zero the level is given back here, because callers return at once on failure without
// calling leave(). After a success they must call leave() exactly once, on failing paths as well.
bool TextReader::enter() {
  if (--depth_ == 0) {
    ++depth_;
    return peek_error(kRecursionLimit);
  }
  return true;
}

bool TextReader::decode_hex(std::uint32_t& out) {
  // i_ never exceeds the size, so the subtraction cannot wrap. With fewer than four bytes left the
  // cursor goes to the end, and the error is placed there.
  if (s_.size() - i_ < 4) {
    i_ = s_.size();
    return error(kEofString);
  }
  std::uint32_t n = 0;
  for (int k = 0; k < 4; ++k) {
    char c = s_[i_++];
    std::uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<std::uint32_t>(c - 'A' + 10);
    else
      return error(kInvalidEscape);
    n = n * 16 + d;
  }
  out = n;
  return true;
}

namespace {

// Picks the shortest encoding for the code point. For 0x20ac the third branch gives e2 82 ac.
// Surrogates do not get this far, as parse_escape() joins or rejects them.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// Roughly log10 of a number's text: positive for huge values, not above zero
// for tiny ones.
long decimal_magnitude(std::string_view n) {
  // With no exponent, e is npos and the mantissa is the whole text. For 1e400 the result is 1 +
  // 400 = 401; for 0.001e-400 it is -2 - 400 = -402.
  std::size_t e = n.find_first_of("eE");
  std::string_view mantissa = n.substr(0, e);
  long exp = 0;
  if (e != std::string_view::npos) {
    std::string_view x = n.substr(e + 1);
    bool negative = !x.empty() && x[0] == '-';
    if (!x.empty() && (x[0] == '-' || x[0] == '+')) x.remove_prefix(1);
    // Capped at each step, so an exponent with very many digits cannot overflow the long.
    for (char c : x) exp = std::min(exp * 10 + (c - '0'), 1000000L);
    if (negative) exp = -exp;
  }
  std::size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  std::size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) return static_cast<long>(whole.size() - first) + exp;
  if (point == std::string_view::npos) return exp;
  std::string_view frac = mantissa.substr(point + 1);
  // Zeros right after the point lower the magnitude, one for each.
  std::size_t nz = frac.find_first_not_of('0');
  return -static_cast<long>(nz == std::string_view::npos ? frac.size() : nz) + exp;
}

}  // namespace

// After a backslash. `out` is null when the string is being skipped.
bool TextReader::parse_escape(std::string* out) {
  if (i_ >= s_.size()) return error(kEofString);
  char c = s_[i_++];
  char plain;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
      std::uint32_t n;
      if (!decode_hex(n)) return false;
      // A low surrogate is valid only as the second half of a pair, so one met first is an error.
      if (n >= 0xdc00 && n <= 0xdfff) return error(kLoneSurrogate);
      if (n >= 0xd800 && n <= 0xdbff) {
        if (i_ >= s_.size()) return error(kEofString);
        if (s_[i_] != '\\') {
          ++i_;
          return error(kEndOfHexEscape);
        }
        ++i_;
        if (i_ >= s_.size()) return error(kEofString);
        if (s_[i_] != 'u') {
          ++i_;
          return error(kEndOfHexEscape);
        }
        ++i_;
        std::uint32_t n2;
        if (!decode_hex(n2)) return false;
        if (n2 < 0xdc00 || n2 > 0xdfff) return error(kLoneSurrogate);
        // Each half carries ten bits. For d83d and de00 this is (0x3d << 10 | 0x200) + 0x10000 =
        // 0x1f600.
        n = (((n - 0xd800) << 10) | (n2 - 0xdc00)) + 0x10000;
      }
      if (out) append_utf8(*out, n);
      return true;
    }
    default: return error(kInvalidEscape);
  }
  if (out) *out += plain;
  return true;
}

// After the opening quote; reads up to and including the closing one. With
// no `out` the string is only checked and passed over.
bool TextReader::scan_str(std::string* out) {
  if (out) out->clear();
  // Start of the plain bytes not copied yet. They are appended in one go at the next quote,
  // backslash or error byte instead of one at a time.
  std::size_t run = i_;
  for (;;) {
    while (i_ < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c >= 0x80) {
        std::size_t skip = 0;
        // Multi-byte sequences are checked here and stepped over whole; a length of 0 marks an
        // invalid one.
        std::size_t n = utf8_sequence_length(s_, i_, skip);
        if (n == 0) {
          ++i_;
          return error(kInvalidCodePoint);
        }
        i_ += n;
      } else {
        ++i_;
      }
    }
    if (i_ >= s_.size()) return error(kEofString);
    char c = s_[i_];
    // The run goes in before the escape is decoded, which keeps the output in text order.
    if (out) out->append(s_.data() + run, i_ - run);
    ++i_;
    if (c == '"') return true;
    if (c != '\\') return error(kControlCharacter);
    if (!parse_escape(out)) return false;
    // The next run starts after the escape, whose decoded form is already in the output.
    run = i_;
  }
}

// At the first digit (the minus sign, if any, is already consumed).
bool TextReader::parse_number(bool positive, Number& out) {
  const std::size_t start = i_;
  auto digit = [&](int c) { return c >= '0' && c <= '9'; };
  if (i_ >= s_.size()) return error(kEofValue);
  char first = s_[i_++];
  bool overflow = false;
  std::uint64_t significand = 0;
  if (first == '0') {
    // A leading zero stands alone: 0 and 0.5 pass, 01 fails.
    if (digit(peek())) return peek_error(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (digit(peek())) {
      std::uint64_t d = static_cast<std::uint64_t>(s_[i_] - '0');
      // Tests whether significand * 10 + d would pass UINT64_MAX, without computing it. For
      // 18446744073709551616 the last digit is 6, the limit (UINT64_MAX - 6) / 10 is
      // 1844674407370955160, and the significand so far is one more, so it overflows.
      if (!overflow && (significand > (UINT64_MAX - d) / 10)) overflow = true;
      if (!overflow) significand = significand * 10 + d;
      ++i_;
    }
  } else {
    return error(kInvalidNumber);
  }
  // An integer too large for 64 bits is read again as a double from its text. That is why the
  // digit loop runs on after an overflow.
  bool is_float = overflow;
  if (peek() == '.') {
    ++i_;
    if (!digit(peek())) return peek() < 0 ? peek_error(kEofValue) : peek_error(kInvalidNumber);
    while (digit(peek())) ++i_;
    is_float = true;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++i_;
    if (peek() == '+' || peek() == '-') ++i_;
    if (i_ >= s_.size()) return error(kEofValue);
    if (!digit(s_[i_])) {
      ++i_;
      return error(kInvalidNumber);
    }
    while (digit(peek())) ++i_;
    is_float = true;
  }
  if (!is_float) {
    if (positive) {
      out = Number{Number::U64, significand};
    } else if (significand == 0 || significand > static_cast<std::uint64_t>(INT64_MAX) + 1) {
      // -0 and values below the i64 range are floating numbers.
      out = Number{Number::F64, 0, 0, -static_cast<double>(significand)};
    } else {
      // Negating while unsigned avoids signed overflow: 9223372036854775808 becomes the smallest
      // int64 value.
      out = Number{Number::I64, 0, static_cast<std::int64_t>(0 - significand)};
    }
    return true;
  }
  double v = 0;
  // The text starts after the minus sign, so v is a magnitude and the sign is put on at the end.
  auto res = std::from_chars(s_.data() + start, s_.data() + i_, v);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow alike; only overflow fails.
    if (decimal_magnitude(s_.substr(start, i_ - start)) > 0) return error(kNumberOutOfRange);
    // An underflow such as 1e-400, with magnitude 1 - 400 = -399, reads as zero.
    v = 0;
  }
  if (std::isinf(v)) return error(kNumberOutOfRange);
  out = Number{Number::F64, 0, 0, positive ? v : -v};
  return true;
}

// Reports a well-formed value of the wrong type, and returns false on every path. Scalars are read
// in full so that the message can name what was found; if one is malformed, its own syntax error
// is reported instead. Arrays and objects are named by kind without being consumed.
bool TextReader::peek_invalid_type(std::string_view expected) {
  int c = peek();
  switch (c) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      fail(invalid_type(Unexpected::null(), expected));
      break;
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      fail(invalid_type(Unexpected::of_bool(true), expected));
      break;
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      fail(invalid_type(Unexpected::of_bool(false), expected));
      break;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      Number n;
      if (!lex_number(c, n)) return false;
      Unexpected u = n.kind == Number::U64   ? Unexpected::of_unsigned(n.u)
                     : n.kind == Number::I64 ? Unexpected::of_signed(n.i)
                                             : Unexpected::of_float(n.f);
      fail(invalid_type(u, expected));
      break;
    }
    case '"':
      eat();
      if (!scan_str(&scratch_)) return false;
      fail(invalid_type(Unexpected::of_string(scratch_), expected));
      break;
    case '[': fail(invalid_type(Unexpected::seq(), expected)); break;
    case '{': fail(invalid_type(Unexpected::map(), expected)); break;
    default: return peek_error(kExpectedValue);
  }
  fix_position();
  return false;
}

// ---------------------------------------------------------------- scalars

bool TextReader::read_string(std::string& out, std::string_view expected) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofValue);
  if (c == '"') {
    eat();
    return scan_str(&out);
  }
  return peek_invalid_type(expected);
}

bool TextReader::read_bool(bool& out) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofValue);
  if (c == 't') {
    eat();
    // Set before the rest of the word is checked, so it counts only when the call returns true.
    out = true;
    return parse_ident("rue");
  }
  if (c == 'f') {
    eat();
    out = false;
    return parse_ident("alse");
  }
  return peek_invalid_type("a boolean");
}

// A number whose first character `c` (a minus sign or a digit) is next.
bool TextReader::lex_number(int c, Number& out) {
  // The sign is consumed here because parse_number() expects to stand on the first digit.
  if (c == '-') eat();
  return parse_number(c != '-', out);
}

bool TextReader::read_number(Number& out, std::string_view expected) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofValue);
  // Other values go to peek_invalid_type(), which reports them against the caller's wording.
  if (c != '-' && (c < '0' || c > '9')) return peek_invalid_type(expected);
  return lex_number(c, out);
}

template <class I>
bool TextReader::read_integer(I& out, const char* name) {
  Number n;
  if (!read_number(n, name)) return false;
  using L = std::numeric_limits<I>;
  // The lexer has already picked the kind: U64 for integers from zero up, I64 for negative ones,
  // F64 for the rest. So U64 needs only the upper bound and I64 only the lower. Into a uint32,
  // 4294967296 and -1 both fail as invalid values, while 3.0 and -0 fail as the wrong type because
  // they are F64.
  switch (n.kind) {
    case Number::U64:
      if (n.u <= static_cast<std::uint64_t>(L::max())) {
        out = static_cast<I>(n.u);
        return true;
      }
      fail(invalid_value(Unexpected::of_unsigned(n.u), name));
      break;
    case Number::I64:
      if (n.i >= static_cast<std::int64_t>(L::min())) {
        out = static_cast<I>(n.i);
        return true;
      }
      fail(invalid_value(Unexpected::of_signed(n.i), name));
      break;
    case Number::F64: fail(invalid_type(Unexpected::of_float(n.f), name)); break;
  }
  fix_position();
  return false;
}

// The template's body is in this .cpp file, so the integer types used elsewhere are instantiated
// here. Another type needs its own line.
template bool TextReader::read_integer(std::int64_t&, const char*);
template bool TextReader::read_integer(std::uint64_t&, const char*);
template bool TextReader::read_integer(std::int32_t&, const char*);
template bool TextReader::read_integer(std::uint32_t&, const char*);

bool TextReader::read_f64(double& out) {
  Number n;
  if (!read_number(n, "f64")) return false;
  // Integers are accepted for a double; beyond 2^53 they may be rounded.
  out = n.kind == Number::U64 ? static_cast<double>(n.u) : n.kind == Number::I64 ? static_cast<double>(n.i) : n.f;
  return true;
}

bool TextReader::read_timestamp(Timestamp& out) {
  std::string text;
  if (!read_string(text, "an RFC 3339 formatted date and time string")) return false;
  auto t = parse_timestamp(text);
  if (!t) {
    // The parser's error carries no position yet; it gets that of the cursor, just after the
    // closing quote.
    fail(t.error());
    fix_position();
    return false;
  }
  out = *t;
  return true;
}

// Gives 1 for a null that was consumed, 0 when something else is next and -1 for a broken literal.
// At the end of input it gives 0, leaving the error to the reader that follows.
int TextReader::take_null() {
  if (parse_whitespace() != 'n') return 0;
  eat();
  return parse_ident("ull") ? 1 : -1;
}

namespace {
void push_member(Value& object, std::string key, Value v, bool keep_duplicates) {
  if (keep_duplicates)
    append_member(object, std::move(key), std::move(v));
  else
    object[std::move(key)] = std::move(v);
}
}  // namespace

// Elements up to the end of an array, appended to `out`; `next` steps to
// the next element (1), the end (0) or a failure (-1).
template <class Next>
bool TextReader::read_values(Next next, Value& out, bool keep_duplicates) {
  for (;;) {
    int n = next();
    // The end and a failure both stop the loop; only the end counts as success.
    if (n <= 0) return n == 0;
    Value e;
    if (!read_value(e, keep_duplicates)) return false;
    out.push_back(std::move(e));
  }
}

// Calls itself for elements and members, so enter() is what bounds the recursion. The output may
// be partly built when it returns false.
bool TextReader::read_value(Value& out, bool keep_duplicates) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofValue);
  switch (c) {
    case 'n':
      eat();
      out = nullptr;
      return parse_ident("ull");
    case 't':
      eat();
      out = true;
      return parse_ident("rue");
    case 'f':
      eat();
      out = false;
      return parse_ident("alse");
    case '"': {
      eat();
      std::string s;
      if (!scan_str(&s)) return false;
      out = std::move(s);
      return true;
    }
    case '[': {
      if (!enter()) return false;
      eat();
      out = Value::array();
      ListState st;
      bool ok = read_values([&] { return list_next(st); }, out, keep_duplicates);
      // Given back before the result is looked at, so a failed element does not leave the depth
      // one short.
      leave();
      if (!ok) return false;
      // list_next() stops in front of the closing bracket, and this consumes it.
      return end_seq();
    }
    case '{': {
      if (!enter()) return false;
      eat();
      out = Value::object();
      RecordState st{Shape::Map, true};
      std::string key;
      bool ok = true;
      for (;;) {
        std::string_view k;
        int n = map_next_key(st, k);
        if (n <= 0) {
          ok = n == 0;
          break;
        }
        // Copied because k views scratch_, which a key inside the nested value would overwrite.
        key.assign(k);
        Value v;
        if (!map_value(st) || !read_value(v, keep_duplicates)) {
          ok = false;
          break;
        }
        push_member(out, std::move(key), std::move(v), keep_duplicates);
      }
      leave();
      if (!ok) return false;
      return end_map();
    }
    default: break;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    Number n;
    if (!lex_number(c, n)) return false;
    if (n.kind == Number::U64)
      out = n.u;
    else if (n.kind == Number::I64)
      out = n.i;
    else
      out = n.f;
    return true;
  }
  return peek_error(kExpectedValue);
}

// ---------------------------------------------------------------- lists and records

bool TextReader::begin_list(ListState& st, std::string_view expected) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofValue);
  if (c != '[') return peek_invalid_type(expected);
  if (!enter()) return false;
  eat();
  st.first = true;
  return true;
}

// Returns 1 when an element is next, 0 at the closing bracket, which stays unconsumed, and -1 on
// failure. A comma is expected before every element but the first.
int TextReader::list_next(ListState& st) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofList), -1;
  if (c == ']') return 0;
  if (st.first) {
    st.first = false;
    return 1;
  }
  if (c == ',') {
    eat();
    int d = parse_whitespace();
    // Checked here so that [1,] is reported as a trailing comma and not as a missing value.
    if (d == ']') return peek_error(kTrailingComma), -1;
    if (d < 0) return peek_error(kEofValue), -1;
    return 1;
  }
  return peek_error(kExpectedListCommaOrEnd), -1;
}

// Also reached when a caller stops before the last element. A comma with more behind it is then an
// error, so surplus elements are not dropped silently.
bool TextReader::end_seq() {
  int c = parse_whitespace();
  if (c == ']') {
    eat();
    return true;
  }
  if (c == ',') {
    eat();
    return parse_whitespace() == ']' ? peek_error(kTrailingComma) : peek_error(kTrailingCharacters);
  }
  if (c < 0) return peek_error(kEofList);
  return peek_error(kTrailingCharacters);
}

bool TextReader::end_map() {
  int c = parse_whitespace();
  if (c == '}') {
    eat();
    return true;
  }
  if (c == ',') return peek_error(kTrailingComma);
  if (c < 0) return peek_error(kEofObject);
  return peek_error(kTrailingCharacters);
}

// Runs after a failed element too, since the depth must be given back and the error may still need
// a position. The first error stands, whatever end_seq() finds.
bool TextReader::end_list(ListState&, bool ok) {
  leave();
  bool ended = end_seq();
  fix_position();
  return ok && ended;
}

// Where accept_seq allows it, a record may also come as an array, and st.shape remembers which, so
// that end_record() expects the right bracket.
TextReader::Shape TextReader::begin_record(RecordState& st, std::string_view expected, bool accept_seq) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofValue), Shape::Fail;
  if (c == '{' || (c == '[' && accept_seq)) {
    if (!enter()) return Shape::Fail;
    eat();
    st.shape = c == '{' ? Shape::Map : Shape::Seq;
    st.first = true;
    return st.shape;
  }
  peek_invalid_type(expected);
  return Shape::Fail;
}

// Returns like list_next(): 1 with a key, 0 at the closing brace and -1 on failure. The caller
// must take the value, through map_value() or map_skip_value(), before asking for another key.
int TextReader::map_next_key(RecordState& st, std::string_view& key) {
  int c = parse_whitespace();
  if (c == '}') return 0;
  if (c < 0) return peek_error(kEofObject), -1;
  if (st.first) {
    st.first = false;
  } else if (c == ',') {
    eat();
    c = parse_whitespace();
  } else {
    return peek_error(kExpectedObjectCommaOrEnd), -1;
  }
  if (c == '"') {
    eat();
    if (!scan_str(&scratch_)) return -1;
    key = scratch_;
    return 1;
  }
  // A brace is legal at the top of this method but not here, after a comma.
  if (c == '}') return peek_error(kTrailingComma), -1;
  if (c < 0) return peek_error(kEofValue), -1;
  return peek_error(kKeyMustBeString), -1;
}

bool TextReader::map_value(RecordState&) {
  int c = parse_whitespace();
  if (c == ':') {
    eat();
    return true;
  }
  if (c < 0) return peek_error(kEofObject);
  return peek_error(kExpectedColon);
}

// Passes over the value of a key the caller does not want, still checking its syntax.
bool TextReader::map_skip_value(RecordState& st) { return map_value(st) && skip_value(); }

bool TextReader::end_record(RecordState& st, bool ok) {
  leave();
  // The closing bracket is consumed before the position is filled in. If {"a":1} lacks a required
  // field, the error is therefore placed after the brace, at column 7.
  bool ended = st.shape == Shape::Map ? end_map() : end_seq();
  fix_position();
  return ok && ended;
}

// Validates and passes over one value without building it; nesting is
// tracked on a stack of its own, so skipped values have no depth limit.
bool TextReader::skip_value() {
  // Holds the opening brackets around the value being read, innermost last. In [1,{}] the outer
  // bracket stays here while the object opens and closes, then is popped to look for its own end.
  std::vector<char> stack;
  for (;;) {
    int c = parse_whitespace();
    if (c < 0) return peek_error(kEofValue);
    char frame = 0;
    switch (c) {
      case 'n': eat(); if (!parse_ident("ull")) return false; break;
      case 't': eat(); if (!parse_ident("rue")) return false; break;
      case 'f': eat(); if (!parse_ident("alse")) return false; break;
      case '"': eat(); if (!scan_str(nullptr)) return false; break;
      case '[':
      case '{':
        eat();
        frame = static_cast<char>(c);
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          Number n;
          if (!lex_number(c, n)) return false;
          break;
        }
        return peek_error(kExpectedValue);
    }
    bool accept_comma;
    if (frame) {
      // Right after an opening bracket a close is allowed but a comma is not.
      accept_comma = false;
    } else {
      // A scalar outside any container is the whole value.
      if (stack.empty()) return true;
      frame = stack.back();
      stack.pop_back();
      accept_comma = true;
    }
    // Close finished containers, or step past the comma to the next member.
    for (;;) {
      int d = parse_whitespace();
      if (d < 0) return peek_error(frame == '[' ? kEofList : kEofObject);
      // After the comma another member must follow: in [1,] the next round meets the bracket and
      // reports a missing value.
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      bool closes = (d == ']' && frame == '[') || (d == '}' && frame == '{');
      if (!closes) {
        if (accept_comma) return peek_error(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
        // The container has just opened and is not empty, so its first member comes next.
        break;
      }
      eat();
      // The bracket just closed was the outermost one, so the skipped value is complete.
      if (stack.empty()) return true;
      frame = stack.back();
      stack.pop_back();
      accept_comma = true;
    }
    // In an object the key and colon are taken here, so the outer loop always starts at a value.
    if (frame == '{') {
      int d = parse_whitespace();
      if (d == '"') {
        eat();
      } else if (d < 0) {
        return peek_error(kEofObject);
      } else {
        return peek_error(kKeyMustBeString);
      }
      if (!scan_str(nullptr)) return false;
      d = parse_whitespace();
      if (d == ':') {
        eat();
      } else if (d < 0) {
        return peek_error(kEofObject);
      } else {
        return peek_error(kExpectedColon);
      }
    }
    // Put back, or pushed for the first time, so that the container is found again when the value
    // ends.
    stack.push_back(frame);
  }
}

// ---------------------------------------------------------------- enumerations

// A word naming a variant: a string among `words`.
bool TextReader::read_identifier(std::span<const std::string_view> words, std::size_t& index) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofValue);
  if (c != '"') return peek_invalid_type("variant identifier");
  eat();
  if (!scan_str(&scratch_)) return false;
  // The match is exact and case-sensitive, and index is its place in words. Without a match index
  // stays as it was.
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (words[k] == scratch_) {
      index = k;
      return true;
    }
  }
  fail(unknown_variant(scratch_, words));
  fix_position();
  return false;
}

// Accepts a bare word or an object with the word as its one key and null as its value: with words
// a and b, both "b" and {"b":null} give index 1.
bool TextReader::read_word(std::span<const std::string_view> words, std::size_t& index) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofValue);
  if (c == '"') return read_identifier(words, index);
  if (c != '{') return peek_error(kExpectedValue);
  if (!enter()) return false;
  eat();
  bool ok = read_identifier(words, index);
  if (ok) {
    RecordState st{Shape::Map, false};
    ok = map_value(st);
  }
  if (ok) {
    int d = parse_whitespace();
    if (d == 'n') {
      eat();
      ok = parse_ident("ull");
    } else if (d < 0) {
      ok = peek_error(kEofValue);
    } else {
      ok = peek_invalid_type("unit");
    }
  }
  // Reached on success and failure alike, to match enter() above.
  leave();
  if (!ok) return false;
  int d = parse_whitespace();
  // Nothing but the brace may follow the null, so a second key is an error.
  if (d == '}') {
    eat();
    return true;
  }
  return d < 0 ? error(kEofObject) : error(kExpectedValue);
}

// Splits a tagged value into its variant's index and the rest. With tag "kind" and words a and b,
// {"x":1,"kind":"b"} gives variant 1 and rest {"x":1}; the array form ["b",1] gives variant 1 and
// rest [1].
bool TextReader::read_tagged(std::string_view tag, std::span<const std::string_view> words, std::string_view expected,
                             std::size_t& variant, Value& rest) {
  int c = parse_whitespace();
  if (c < 0) return peek_error(kEofValue);
  if (c != '{' && c != '[') return peek_invalid_type(expected);
  if (!enter()) return false;
  eat();
  RecordState st{c == '{' ? Shape::Map : Shape::Seq, true};
  bool ok = true;
  if (st.shape == Shape::Map) {
    rest = Value::object();
    bool seen = false;
    std::string key;
    for (;;) {
      std::string_view k;
      int n = map_next_key(st, k);
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      // The tag may stand anywhere among the keys, so the other members are held in rest until the
      // variant is known. k is compared before read_identifier() reuses scratch_.
      if (k == tag) {
        if (seen) {
          ok = fail(duplicate_field(tag));
          break;
        }
        seen = true;
        if (!map_value(st) || !read_identifier(words, variant)) {
          ok = false;
          break;
        }
        continue;
      }
      key.assign(k);
      Value v;
      // Duplicates are kept, here and in nested values, so that a repeated key is still visible to
      // whoever reads rest.
      if (!map_value(st) || !read_value(v, true)) {
        ok = false;
        break;
      }
      push_member(rest, std::move(key), std::move(v), true);
    }
    // Checked only after a good read, since a syntax error is already recorded otherwise.
    if (ok && !seen) ok = fail(missing_field(tag));
  } else {
    rest = Value::array();
    int n = seq_next(st);
    if (n < 0) {
      ok = false;
    } else if (n == 0) {
      // In the array form the tag must be the first element, so an empty array lacks it.
      ok = fail(missing_field(tag));
    } else if (!read_identifier(words, variant)) {
      ok = false;
    } else {
      ok = read_values([&] { return seq_next(st); }, rest, true);
    }
  }
  // Failing branches come here too, to give the depth back and to place errors such as a missing
  // or repeated tag.
  return end_record(st, ok);
}

}  // namespace wenlo::json
