/*
 * Reads records out of a parsed tree by moving one pointer, cur_, which the scalar reads look at
 * without moving it. A begin call stores the container in the state, the next calls (for maps,
 * map_value) point cur_ at a child, and the end call points it back at the container. The tree is
 * borrowed and must outlive the reader. Only the first failure is kept. The free functions at the
 * top build and describe the values held back from tagged sums.
 */
#include "core/json/value_reader.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace wenlo::json {

Unexpected unexpected_of(const Value& v) {
  using T = Value::value_t;
  switch (v.type()) {
    case T::boolean: return Unexpected::of_bool(v.get<bool>());
    case T::number_unsigned: return Unexpected::of_unsigned(v.get<std::uint64_t>());
    // A non-negative number is described as unsigned, so 5 reads the same in a failure whether it
    // was stored signed or unsigned.
    case T::number_integer: {
      auto i = v.get<std::int64_t>();
      return i >= 0 ? Unexpected::of_unsigned(static_cast<std::uint64_t>(i)) : Unexpected::of_signed(i);
    }
    case T::number_float: return Unexpected::of_float(v.get<double>());
    case T::string: return Unexpected::of_string(v.get_ref<const std::string&>());
    case T::array: return Unexpected::seq();
    case T::object: return Unexpected::map();
    default: return Unexpected::null();
  }
}

// Goes to the vector beneath ordered_map, because the map's own emplace would find an existing key
// and add nothing. `object` must already hold an object.
void append_member(Value& object, std::string key, Value v) {
  auto& members = object.get_ref<Value::object_t&>();
  static_cast<Value::object_t::Container&>(members).emplace_back(std::move(key), std::move(v));
}

// The reference lasts only until the next member is added, since the vector may then move its
// elements.
Value& add_member(Value& object, std::string key) {
  append_member(object, std::move(key), nullptr);
  return object.back();
}

std::size_t element_count(const Value& v) { return v.is_array() ? v.size() : 0; }

bool ValueReader::fail(std::string message) {
  if (!failed_) {
    failed_ = true;
    err_ = JsonError{std::move(message), {}, {}};
  }
  return false;
}

// Describes the value at cur_, so call it before cur_ moves off the offending value.
bool ValueReader::type_error(std::string_view expected) { return fail(invalid_type(unexpected_of(*cur_), expected)); }

bool ValueReader::read_string(std::string& out, std::string_view expected) {
  if (!cur_->is_string()) return type_error(expected);
  out = cur_->get_ref<const std::string&>();
  return true;
}

bool ValueReader::read_bool(bool& out) {
  if (!cur_->is_boolean()) return type_error("a boolean");
  out = cur_->get<bool>();
  return true;
}

template <class I>
bool ValueReader::read_integer(I& out, const char* name) {
  using L = std::numeric_limits<I>;
  // Non-negative numbers are compared as unsigned against the target's maximum: 3000000000 is
  // refused for i32, whose limit is 2147483647. Only negative integers reach the branch below,
  // where an unsigned target has a minimum of 0 and refuses them all. Floats, even 1.0, are type
  // errors.
  if (cur_->is_number_unsigned() || (cur_->is_number_integer() && cur_->get<std::int64_t>() >= 0)) {
    auto u = cur_->is_number_unsigned() ? cur_->get<std::uint64_t>()
                                        : static_cast<std::uint64_t>(cur_->get<std::int64_t>());
    if (u > static_cast<std::uint64_t>(L::max())) return fail(invalid_value(Unexpected::of_unsigned(u), name));
    out = static_cast<I>(u);
    return true;
  }
  if (cur_->is_number_integer()) {
    auto i = cur_->get<std::int64_t>();
    if (i < static_cast<std::int64_t>(L::min())) return fail(invalid_value(Unexpected::of_signed(i), name));
    out = static_cast<I>(i);
    return true;
  }
  return type_error(name);
}

// The inline read_i64 and its siblings in the header call this template from other source files,
// which cannot see its body.
template bool ValueReader::read_integer(std::int64_t&, const char*);
template bool ValueReader::read_integer(std::uint64_t&, const char*);
template bool ValueReader::read_integer(std::int32_t&, const char*);
template bool ValueReader::read_integer(std::uint32_t&, const char*);

bool ValueReader::read_f64(double& out) {
  // Integers are accepted too, and lose precision beyond 2^53: 9007199254740993 becomes
  // 9007199254740992.
  if (!cur_->is_number()) return type_error("f64");
  out = cur_->get<double>();
  return true;
}

bool ValueReader::read_timestamp(Timestamp& out) {
  if (!cur_->is_string()) return type_error("an RFC 3339 formatted date and time string");
  auto t = parse_timestamp(cur_->get_ref<const std::string&>());
  if (!t) return fail(t.error());
  out = *t;
  return true;
}

// The flag for repeated keys has no effect here: the copy keeps whatever members the tree holds.
bool ValueReader::read_value(Value& out, bool) {
  out = *cur_;
  return true;
}

// cur_ stays where it is, so after a 0 the caller can read the same value.
int ValueReader::take_null() { return cur_->is_null() ? 1 : 0; }

bool ValueReader::begin_list(ListState& st, std::string_view expected) {
  if (!cur_->is_array()) return type_error(expected);
  st.node = cur_;
  st.index = 0;
  return true;
}

// Works from st.node, not cur_, which still points at the previous element.
int ValueReader::list_next(ListState& st) {
  if (st.index >= st.node->size()) return 0;
  cur_ = &(*st.node)[st.index++];
  return 1;
}

// Needs a begin_list that succeeded, as st.node is null before that. cur_ goes back to the list
// even when `ok` is false.
bool ValueReader::end_list(ListState& st, bool ok) {
  cur_ = st.node;
  return ok;
}

ValueReader::Shape ValueReader::begin_record(RecordState& st, std::string_view expected, bool accept_seq) {
  if (cur_->is_object()) {
    st.shape = Shape::Map;
  } else if (cur_->is_array() && accept_seq) {
    st.shape = Shape::Seq;
  } else {
    type_error(expected);
    return Shape::Fail;
  }
  st.node = cur_;
  st.index = 0;
  return st.shape;
}

// The key is a view into the tree, not a copy. The index moves on here already, so a member whose
// value is not wanted needs no further step.
int ValueReader::map_next_key(RecordState& st, std::string_view& key) {
  const auto& members = st.node->get_ref<const Value::object_t&>();
  if (st.index >= members.size()) return 0;
  const auto& member = *(members.begin() + static_cast<std::ptrdiff_t>(st.index++));
  key = member.first;
  return 1;
}

// Valid only after map_next_key returned 1: the index is already one past the current member,
// hence the - 1.
bool ValueReader::map_value(RecordState& st) {
  const auto& members = st.node->get_ref<const Value::object_t&>();
  cur_ = &(members.begin() + static_cast<std::ptrdiff_t>(st.index - 1))->second;
  return true;
}

int ValueReader::seq_next(RecordState& st) {
  if (st.index >= st.node->size()) return 0;
  cur_ = &(*st.node)[st.index++];
  return 1;
}

bool ValueReader::end_record(RecordState& st, bool ok) {
  cur_ = st.node;
  if (!ok) return false;
  // Elements left over in an array are a failure. With 5 elements of which 3 were read, content
  // mode reports length 5 against "3 elements in sequence". Maps are not checked here.
  if (st.shape == Shape::Seq && st.index < st.node->size()) {
    std::size_t total = st.node->size();
    if (content_) {
      std::size_t m = st.index;
      return fail(invalid_length(total, std::to_string(m) + (m == 1 ? " element in sequence" : " elements in sequence")));
    }
    return fail(invalid_length(total, "fewer elements in array"));
  }
  return true;
}

// Words must match exactly, and `index` is set only on a match.
bool ValueReader::read_identifier(const Value& v, std::span<const std::string_view> words, std::size_t& index) {
  if (!v.is_string()) return fail(invalid_type(unexpected_of(v), "variant identifier"));
  const auto& s = v.get_ref<const std::string&>();
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (words[k] == s) {
      index = k;
      return true;
    }
  }
  return fail(unknown_variant(s, words));
}

bool ValueReader::read_word(std::span<const std::string_view> words, std::size_t& index) {
  if (cur_->is_string()) return read_identifier(*cur_, words, index);
  if (!cur_->is_object()) return type_error("string or map");
  if (cur_->size() != 1) return fail(invalid_value(Unexpected::map(), "map with a single key"));
  auto it = cur_->begin();
  // The word is checked before its value, so an unknown word with a non-null value is reported as
  // the unknown word.
  if (!read_identifier(Value(it.key()), words, index)) return false;
  if (!it.value().is_null()) return fail(invalid_type(unexpected_of(it.value()), "unit"));
  return true;
}

// Leaves cur_ on the sum itself and copies the remaining parts into `rest`, which the caller reads
// separately. On failure `rest` may be partly filled.
bool ValueReader::read_tagged(std::string_view tag, std::span<const std::string_view> words, std::string_view expected,
                              std::size_t& variant, Value& rest) {
  if (cur_->is_object()) {
    rest = Value::object();
    bool seen = false;
    for (auto it = cur_->begin(); it != cur_->end(); ++it) {
      if (it.key() == tag) {
        if (seen) return fail(duplicate_field(tag));
        seen = true;
        if (!read_identifier(it.value(), words, variant)) return false;
      } else {
        // Repeated keys other than the tag are kept, while a second tag is refused above.
        append_member(rest, it.key(), it.value());
      }
    }
    if (!seen) return fail(missing_field(tag));
    return true;
  }
  if (cur_->is_array()) {
    if (cur_->empty()) return fail(missing_field(tag));
    if (!read_identifier((*cur_)[0], words, variant)) return false;
    // ["a",1,2] leaves [1,2] in `rest`, and ["a"] leaves an empty array.
    rest = Value::array();
    for (std::size_t k = 1; k < cur_->size(); ++k) rest.push_back((*cur_)[k]);
    return true;
  }
  return type_error(expected);
}

}  // namespace wenlo::json
