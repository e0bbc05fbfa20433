/*
 * Runs the text reader and writer over whole value trees; a parse that fails in reading or
 * finishing returns the reader's error, never a partial tree.
 */
#include "core/json/value_tree.hpp"

#include "core/json/text_reader.hpp"
#include "core/json/text_writer.hpp"

namespace wenlo::json {

std::expected<Value, JsonError> parse(std::string_view text) {
  TextReader r(text);
  Value out;
  if (!r.read_value(out) || !r.finish()) return std::unexpected(r.error());
  return out;
}

std::string write(const Value& v) {
  std::string out;
  TextWriter w(out);
  w.value(v);
  return out;
}

}  // namespace wenlo::json
