/*
 * Appends compact JSON to a string the caller owns, without keeping a nesting stack. Each value
 * and key first calls separate(), which decides on a comma from the last byte written. The string
 * must therefore start out empty or end in '{', '[' or ':', or the first value gets a comma. A
 * whole tree goes through the same calls as single values, by recursion.
 */
#include "core/json/text_writer.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/json/number_format.hpp"
#include "core/json/utf8_scan.hpp"

namespace wenlo::json {

void TextWriter::append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the pending run of bytes copied as they are
  std::size_t i = 0;
  auto flush = [&](std::size_t end) { out.append(s.data() + run, end - run); };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    // A valid sequence joins the pending run. An invalid part ends it: for the bytes 61 FF 62, 'a'
    // is flushed, EF BF BD is added, and the next run starts at 'b'.
    if (c >= 0x80) {
      std::size_t skip = 0;
      std::size_t n = utf8_sequence_length(s, i, skip);
      if (n) {
        i += n;
        continue;
      }
      flush(i);
      out += "\xef\xbf\xbd";
      i += skip;
      run = i;
      continue;
    }
    flush(i);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
    ++i;
    run = i;
  }
  flush(i);
  out += '"';
}

void TextWriter::integer(std::int64_t v) {
  separate();
  // The longest results have 20 characters, such as -9223372036854775808, so to_chars cannot run
  // out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void TextWriter::unsigned_integer(std::uint64_t v) {
  separate();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void TextWriter::number(double v) {
  separate();
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  append_shortest_double(out_, v);
}

void TextWriter::value(const Value& v) {
  using T = Value::value_t;
  switch (v.type()) {
    case T::null:
    case T::discarded: null(); return;
    case T::boolean: boolean(v.get<bool>()); return;
    case T::number_integer: integer(v.get<std::int64_t>()); return;
    case T::number_unsigned: unsigned_integer(v.get<std::uint64_t>()); return;
    case T::number_float: number(v.get<double>()); return;
    case T::string: string(v.get_ref<const std::string&>()); return;
    case T::binary: null(); return;
    case T::array:
      begin_array();
      for (const auto& e : v) value(e);
      end_array();
      return;
    case T::object:
      begin_object();
      // Goes through the members in stored order, so a key held twice is written twice.
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      end_object();
      return;
  }
}

}  // namespace wenlo::json
