// The JSON forms of every record: compact text, a value tree, and reading
// both back. A failed read gives the reader's words, with " at line <l>
// column <c>" when text was read.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/json/codec.hpp"
#include "core/json/text_reader.hpp"
#include "core/json/text_writer.hpp"
#include "core/json/value.hpp"
#include "core/json/value_reader.hpp"
#include "core/json/value_writer.hpp"

namespace wenlo::json {

template <class T>
std::string to_text(const T& v) {
  std::string out;
  TextWriter w(out);
  Codec<T>::write(w, v);
  return out;
}

template <class T>
void append_text(std::string& out, const T& v) {
  TextWriter w(out);
  Codec<T>::write(w, v);
}

template <class T>
Value to_value(const T& v) {
  Value out;
  ValueWriter w(out);
  Codec<T>::write(w, v);
  return out;
}

template <class T>
std::expected<T, JsonError> from_text(std::string_view text) {
  TextReader r(text);
  T out{};
  if (!Codec<T>::read(r, out) || !r.finish()) return std::unexpected(r.error());
  return out;
}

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

// The same, with failures as the core's Serialization error.
template <class T>
Result<T> decode(std::string_view text) {
  auto r = from_text<T>(text);
  if (!r) return fail(CoreError::serialization(std::move(r.error())));
  return std::move(*r);
}

}  // namespace wenlo::json
