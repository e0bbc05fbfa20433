// Compact JSON text, written straight into a string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/timestamp.hpp"
#include "core/json/value.hpp"

namespace wenlo::json {

class TextWriter {
 public:
  explicit TextWriter(std::string& out) : out_(out) {}

  void begin_object() {
    separate();
    out_ += '{';
  }
  void end_object() { out_ += '}'; }
  void begin_array() {
    separate();
    out_ += '[';
  }
  void end_array() { out_ += ']'; }
  void key(std::string_view k) {
    separate();
    append_string(out_, k);
    out_ += ':';
  }

  void null() {
    separate();
    out_ += "null";
  }
  void boolean(bool b) {
    separate();
    out_ += b ? "true" : "false";
  }
  void integer(std::int64_t v);
  void unsigned_integer(std::uint64_t v);
  // Non-finite numbers are written as null.
  void number(double v);
  void string(std::string_view s) {
    separate();
    append_string(out_, s);
  }
  void timestamp(const Timestamp& t) {
    separate();
    out_ += '"';
    t.append_text(out_);
    out_ += '"';
  }
  void value(const Value& v);

  // Escapes only '"', '\\' and U+0000..U+001F; invalid UTF-8 becomes U+FFFD.
  static void append_string(std::string& out, std::string_view s);

 private:
  // A comma goes before every member and element but the first.
  void separate() {
    if (!out_.empty()) {
      char c = out_.back();
      if (c != '{' && c != '[' && c != ':') out_ += ',';
    }
  }
  std::string& out_;
};

}  // namespace wenlo::json
