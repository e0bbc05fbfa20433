// Records to and from the JSON value tree (nlohmann's ordered_json), and
// any JSON text into a tree and back. This brings in all of nlohmann: only
// code that works on trees includes it; text forms are in text.hpp.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/json/codec.hpp"
#include "core/json/value.hpp"
#include "core/json/value_reader.hpp"
#include "core/json/value_writer.hpp"

namespace wenlo::json {

template <class T>
Value to_value(const T& v) {
  Value out;
  ValueWriter w(out);
  Codec<T>::write(w, v);
  return out;
}

// Takes a record's object form and its array form alike.
template <class T>
std::expected<T, JsonError> from_value(const Value& v) {
  ValueReader r(v);
  T out{};
  if (!Codec<T>::read(r, out)) return std::unexpected(r.error());
  return out;
}

// Any JSON text into a value tree (a repeated key keeps its last value).
std::expected<Value, JsonError> parse(std::string_view text);
// A value tree as compact text.
std::string write(const Value& v);

}  // namespace wenlo::json
