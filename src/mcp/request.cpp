/*
 * Turns one line of text into a Request and builds and writes the JSON answers. read_request opens
 * the record, lets its shape pick the object or the array reader, and then checks that a method
 * was given and that the line ends there. Both readers fill the same Request and report through
 * the same flag whether a method was seen. Errors are kept in the TextReader, so the helpers
 * return only true or false and read_request collects the error at the end.
 */
#include "mcp/request.hpp"

#include <nlohmann/json.hpp>

#include "core/json/error_text.hpp"
#include "core/json/text_reader.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo::mcp {

namespace {

using json::TextReader;

// A null id is read without error but leaves out.id unset, so the request is then treated as a
// notification.
bool read_id(TextReader& r, Request& out) {
  json::Value id;
  if (!r.read_value(id)) return false;
  if (!id.is_null()) out.id = std::move(id);
  return true;
}

bool read_method(TextReader& r, Request& out, bool& seen) {
  seen = true;
  return r.read_string(out.method, "a method name");
}

// {"id":..,"method":..,"params":..} with any other member passed over; a
// member given twice makes the line unreadable.
bool read_object_form(TextReader& r, TextReader::RecordState& st, Request& out, bool& has_method) {
  bool seen_id = false, seen_params = false;
  for (;;) {
    std::string_view key;
    // Negative means the reader failed, zero that the object has ended, and positive that a key
    // was read.
    int n = r.map_next_key(st, key);
    if (n < 0) return false;
    if (n == 0) return true;
    std::string name(key);
    // One pointer does two jobs: null marks a member to skip, and otherwise it leads to the flag
    // that catches a repeat. Skipped members have no flag, so they may occur twice.
    bool* seen = name == "id" ? &seen_id : name == "method" ? &has_method : name == "params" ? &seen_params : nullptr;
    if (!seen) {
      if (!r.map_skip_value(st)) return false;
      continue;
    }
    if (*seen) return r.fail(json::duplicate_field(name));
    if (!r.map_value(st)) return false;
    bool ok = name == "id"       ? read_id(r, out)
              : name == "method" ? read_method(r, out, has_method)
                                 : r.read_value(out.params);
    if (!ok) return false;
    *seen = true;
  }
}

// [id, method, params], the last ones optional.
bool read_array_form(TextReader& r, TextReader::RecordState& st, Request& out, bool& has_method) {
  int n = r.seq_next(st);
  // The return covers two cases. With n at 0 the array ended early, which is allowed and gives
  // true; with n negative, or positive but the element unreadable, the comparison gives false.
  if (n <= 0 || !read_id(r, out)) return n == 0;
  n = r.seq_next(st);
  if (n <= 0 || !read_method(r, out, has_method)) return n == 0;
  n = r.seq_next(st);
  if (n <= 0 || !r.read_value(out.params)) return n == 0;
  n = r.seq_next(st);
  if (n > 0) return r.fail("a request has at most three elements");
  return n == 0;
}

}  // namespace

std::expected<Request, JsonError> read_request(std::string_view line) {
  TextReader r(line);
  Request out;
  TextReader::RecordState st;
  bool has_method = false;
  auto shape = r.begin_record(st, "a request");
  bool ok = false;
  if (shape == TextReader::Shape::Map) ok = read_object_form(r, st, out, has_method);
  if (shape == TextReader::Shape::Seq) ok = read_array_form(r, st, out, has_method);
  // The record is closed even after a failed read, with the result so far handed in; only a record
  // that could not be opened is left alone.
  if (shape != TextReader::Shape::Fail) ok = r.end_record(st, ok);
  // Checked only while all is well, so an earlier error is not replaced. The array [7] gets this
  // far: it ends cleanly after the id and then fails for want of a method.
  if (ok && !has_method) ok = r.fail(json::missing_field("method"));
  if (ok) ok = r.finish();
  if (!ok) return std::unexpected(r.error());
  return out;
}

json::Value result_response(const json::Value& id, json::Value result) {
  json::Value out = json::Value::object();
  out["jsonrpc"] = "2.0";
  out["id"] = id;
  out["result"] = std::move(result);
  return out;
}

// The id may be null, as it is when the line could not be read and there is no id to repeat.
json::Value error_response(const json::Value& id, int code, std::string_view message) {
  json::Value error = json::Value::object();
  error["code"] = code;
  error["message"] = std::string(message);
  json::Value out = json::Value::object();
  out["jsonrpc"] = "2.0";
  out["id"] = id;
  out["error"] = std::move(error);
  return out;
}

void write_response(std::ostream& out, const json::Value& response) {
  std::string line;
  line.reserve(128);
  line = json::write(response);
  line += '\n';
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.flush();
  // A closed output loses this line only; the next answer tries again.
  out.clear();
}

}  // namespace wenlo::mcp
