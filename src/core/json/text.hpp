// Records as compact JSON text and back, through their declared forms. A
// failed read gives the reader's words with " at line <l> column <c>".
// Needs no JSON tree: the value-tree forms are in value_tree.hpp.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/json/codec.hpp"
#include "core/json/text_reader.hpp"
#include "core/json/text_writer.hpp"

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

// A record's members alone, for an object the caller writes around them.
template <class T>
void write_fields(TextWriter& w, const T& v) {
  Traits<T>::write_fields(w, v);
}

template <class T>
std::expected<T, JsonError> from_text(std::string_view text) {
  TextReader r(text);
  T out{};
  if (!Codec<T>::read(r, out) || !r.finish()) return std::unexpected(r.error());
  return out;
}

// Bytes as they come off the network or out of a cipher, as text to read.
inline std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// from_text with failures as the core's Serialization error.
template <class T>
Result<T> decode(std::string_view text) {
  auto r = from_text<T>(text);
  if (!r) return fail(CoreError::serialization(std::move(r.error())));
  return std::move(*r);
}

}  // namespace wenlo::json
