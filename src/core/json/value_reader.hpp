// Reads records from a JSON value parsed beforehand. Same calls as the text
// reader; failures carry no position. In `content` mode it reads the
// held-back members of a tagged sum, whose leftover elements are reported
// as "... elements in sequence".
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

class ValueReader {
 public:
  explicit ValueReader(const Value& v, bool content = false) : cur_(&v), content_(content) {}

  bool failed() const { return failed_; }
  const JsonError& error() const { return err_; }
  bool finish() { return !failed_; }

  bool read_string(std::string& out, std::string_view expected = "a string");
  bool read_bool(bool& out);
  bool read_i64(std::int64_t& out) { return read_integer(out, "i64"); }
  bool read_u64(std::uint64_t& out) { return read_integer(out, "u64"); }
  bool read_i32(std::int32_t& out) { return read_integer(out, "i32"); }
  bool read_u32(std::uint32_t& out) { return read_integer(out, "u32"); }
  bool read_f64(double& out);
  bool read_timestamp(Timestamp& out);
  bool read_value(Value& out, bool keep_duplicates = false);
  int take_null();

  struct ListState {
    const Value* node = nullptr;
    std::size_t index = 0;
  };
  bool begin_list(ListState& st, std::string_view expected);
  int list_next(ListState& st);
  bool end_list(ListState& st, bool ok);

  enum class Shape : std::uint8_t { Map, Seq, Fail };
  struct RecordState {
    Shape shape = Shape::Fail;
    const Value* node = nullptr;
    std::size_t index = 0;  // next member or element
  };
  Shape begin_record(RecordState& st, std::string_view expected, bool accept_seq = true);
  int map_next_key(RecordState& st, std::string_view& key);
  bool map_value(RecordState& st);
  bool map_skip_value(RecordState&) { return true; }
  int seq_next(RecordState& st);
  bool end_record(RecordState& st, bool ok);

  bool read_word(std::span<const std::string_view> words, std::size_t& index);
  bool read_tagged(std::string_view tag, std::span<const std::string_view> words, std::string_view expected,
                   std::size_t& variant, Value& rest);

  bool fail(std::string message);
  bool fail_without_position(JsonError e) { return fail(std::move(e.message)); }

 private:
  template <class I>
  bool read_integer(I& out, const char* name);
  bool type_error(std::string_view expected);
  bool read_identifier(const Value& v, std::span<const std::string_view> words, std::size_t& index);

  const Value* cur_;
  bool content_;
  bool failed_ = false;
  JsonError err_;
};

// Adds a member to an object even when the key is there already: held-back
// members keep repeated keys so the record reading them can refuse them.
void append_member(Value& object, std::string key, Value v);
// The same with a null member, for the caller to read a value into.
Value& add_member(Value& object, std::string key);

// How many elements held-back members are when they came as an array, else 0.
std::size_t element_count(const Value& v);

// What a value is, for the failure texts.
Unexpected unexpected_of(const Value& v);

}  // namespace wenlo::json
