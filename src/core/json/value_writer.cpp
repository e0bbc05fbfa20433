#include "core/json/value_writer.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/json/value_reader.hpp"

namespace wenlo::json {

ValueWriter::ValueWriter(Value& root) : root_(root) {}

// The place the next value goes: the root, the next array element, or the
// member named by the last key.
Value& ValueWriter::slot() {
  if (stack_.empty()) {
    root_written_ = true;
    return root_;
  }
  Value& top = *stack_.back();
  if (top.is_array()) {
    top.push_back(nullptr);
    return top.back();
  }
  // Records never repeat a key, so members are appended without a lookup.
  append_member(top, std::move(pending_key_), nullptr);
  return top.back();
}

void ValueWriter::begin_object() {
  Value& v = slot();
  v = Value::object();
  stack_.push_back(&v);
}

void ValueWriter::end_object() { stack_.pop_back(); }

void ValueWriter::begin_array() {
  Value& v = slot();
  v = Value::array();
  stack_.push_back(&v);
}

void ValueWriter::end_array() { stack_.pop_back(); }

void ValueWriter::key(std::string_view k) { pending_key_.assign(k); }

void ValueWriter::null() { slot() = nullptr; }
void ValueWriter::boolean(bool b) { slot() = b; }
void ValueWriter::integer(std::int64_t v) { slot() = v; }
void ValueWriter::unsigned_integer(std::uint64_t v) { slot() = v; }
void ValueWriter::number(double v) {
  if (std::isfinite(v))
    slot() = v;
  else
    slot() = nullptr;
}
void ValueWriter::string(std::string_view s) { slot() = std::string(s); }
void ValueWriter::timestamp(const Timestamp& t) { slot() = t.to_text(); }
void ValueWriter::value(const Value& v) { slot() = v; }

}  // namespace wenlo::json
