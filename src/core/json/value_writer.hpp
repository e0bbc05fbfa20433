// Builds a JSON value tree with the same calls the text writer takes, so
// one record description serves both forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/value.hpp"

namespace wenlo::json {

class ValueWriter {
 public:
  explicit ValueWriter(Value& root);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void integer(std::int64_t v);
  void unsigned_integer(std::uint64_t v);
  void number(double v);
  void string(std::string_view s);
  void timestamp(const Timestamp& t);
  void value(const Value& v);

 private:
  Value& slot();
  Value& root_;
  std::vector<Value*> stack_;
  std::string pending_key_;
  bool root_written_ = false;
};

}  // namespace wenlo::json
