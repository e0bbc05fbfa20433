// A streaming reader of JSON text straight into records. It knows line and
// column, the nesting limit, repeated keys and trailing characters, and
// reports failures in the reader's fixed words.
//
// Every read_* call returns false once it has recorded a failure; the first
// failure recorded is the one reported. Failures found after a value was
// consumed (a wrong type, a missing key) take the position where the
// enclosing value ended, the way callers expect to see them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/json/error_text.hpp"
#include "core/json/value.hpp"

namespace wenlo::json {

class TextReader {
 public:
  explicit TextReader(std::string_view text) : s_(text) {}

  bool failed() const { return failed_; }
  const JsonError& error() const { return err_; }
  // After the top-level value: only whitespace may follow.
  bool finish();

  // Scalars.
  bool read_string(std::string& out, std::string_view expected = "a string");
  bool read_bool(bool& out);
  bool read_i64(std::int64_t& out) { return read_integer(out, "i64"); }
  bool read_u64(std::uint64_t& out) { return read_integer(out, "u64"); }
  bool read_i32(std::int32_t& out) { return read_integer(out, "i32"); }
  bool read_u32(std::uint32_t& out) { return read_integer(out, "u32"); }
  bool read_f64(double& out);
  bool read_timestamp(Timestamp& out);
  // Any value; a repeated key keeps its first place and its last value, or
  // both members when `keep_duplicates` (held-back members of tagged sums).
  bool read_value(Value& out, bool keep_duplicates = false);
  // Consumes a null if one comes next: 1 null, 0 something else, -1 failed.
  int take_null();
  // Consumes `text` when the input goes on with exactly it, blanks before it
  // passed over: a value read once before can be recognised without reading
  // it again. Nothing is consumed or recorded otherwise.
  bool take_text(std::string_view text);
  // The input from `from` (an earlier position()) up to here.
  std::size_t position() const { return i_; }
  std::string_view read_since(std::size_t from) const { return s_.substr(from, i_ - from); }

  // Lists.
  struct ListState {
    bool first = true;
  };
  bool begin_list(ListState& st, std::string_view expected);
  int list_next(ListState& st);  // 1 an element follows, 0 the end, -1 failed
  bool end_list(ListState& st, bool ok);

  // Records: an object, or an array of the fields in order.
  enum class Shape : std::uint8_t { Map, Seq, Fail };
  struct RecordState {
    Shape shape = Shape::Fail;
    bool first = true;
  };
  Shape begin_record(RecordState& st, std::string_view expected, bool accept_seq = true);
  int map_next_key(RecordState& st, std::string_view& key);  // 1 key, 0 end, -1 failed
  bool map_value(RecordState& st);                           // positions on the member's value
  bool map_skip_value(RecordState& st);
  int seq_next(RecordState& st) {
    ListState ls{st.first};
    int n = list_next(ls);
    st.first = ls.first;
    return n;
  }
  bool end_record(RecordState& st, bool ok);

  // Enumeration words: the exact word, or {"word":null}.
  bool read_word(std::span<const std::string_view> words, std::size_t& index);
  // Tagged sums: reads the tag and holds back the other members (or the
  // elements after the word) in `rest`.
  bool read_tagged(std::string_view tag, std::span<const std::string_view> words, std::string_view expected,
                   std::size_t& variant, Value& rest);

  // A failure decided by the caller (missing field, wrong length, ...).
  bool fail(std::string message);
  // A failure from held-back members: reported without a position.
  bool fail_without_position(JsonError e);

 private:
  template <class I>
  bool read_integer(I& out, const char* name);

  struct Number {
    enum Kind : std::uint8_t { U64, I64, F64 } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
  };

  // Position and failure bookkeeping.
  JsonError at(std::size_t index, std::string message) const;
  bool error(const char* message);       // at the last consumed character
  bool peek_error(const char* message);  // at the next character
  void fix_position();
  bool record(JsonError e);

  // Lexing.
  int parse_whitespace();  // next non-blank byte without consuming it, or -1 at the end
  int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
  void eat() { ++i_; }
  bool parse_ident(std::string_view rest);
  bool scan_str(std::string* out);
  bool parse_escape(std::string* out);
  bool decode_hex(std::uint32_t& out);
  bool parse_number(bool positive, Number& out);
  bool lex_number(int c, Number& out);
  bool read_number(Number& out, std::string_view expected);
  bool peek_invalid_type(std::string_view expected);
  bool enter();
  void leave() { ++depth_; }
  bool end_seq();
  bool end_map();
  bool skip_value();
  template <class Next>
  bool read_values(Next next, Value& out, bool keep_duplicates);
  bool read_identifier(std::span<const std::string_view> words, std::size_t& index);

  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = 128;
  bool failed_ = false;
  bool locked_ = false;  // the failure keeps the position it has (or none)
  JsonError err_;
  std::string scratch_;
};

}  // namespace wenlo::json
