/*
 * Serves JSON-RPC requests line by line and runs the tools behind them. serve reads a line,
 * read_request parses it, handle_request picks the method, and the answer is written before the
 * next line is read. A tools/call goes on through tool_call_result to call_tool, which wraps a
 * tool's text in content blocks. Two kinds of failure are kept apart: an unreadable line or
 * unknown method becomes a protocol error, while a tool that fails gives an ordinary result marked
 * isError.
 */
#include "mcp/server.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "core/log/log.hpp"
#include "core/records/stickies.hpp"
#include "core/util/base64.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"
#include "mcp/arguments.hpp"
#include "mcp/catalogue.hpp"
#include "mcp/notes.hpp"
#include "mcp/tools.hpp"

namespace wenlo::mcp {

namespace {

constexpr std::string_view kProtocolVersion = "2024-11-05";
constexpr std::string_view kServerName = "wenlo";
constexpr std::string_view kServerVersion = "0.1.2";

json::Value text_block(std::string text) {
  json::Value block = json::Value::object();
  block["type"] = "text";
  block["text"] = std::move(text);
  return block;
}

// JSON strings cannot carry raw bytes, so the picture travels as base64 text with its type beside
// it.
json::Value image_block(const NoteImageData& picture) {
  json::Value block = json::Value::object();
  block["type"] = "image";
  block["data"] = base64_encode(std::span<const std::uint8_t>(picture.bytes.data(), picture.bytes.size()));
  block["mimeType"] = picture.mime;
  return block;
}

json::Value object_with(std::string_view key, json::Value value) {
  json::Value out = json::Value::object();
  out[std::string(key)] = std::move(value);
  return out;
}

// Pictures are left out only for a plain boolean false. A missing member, the string "false", the
// number 0 or arguments that are no object all count as yes.
bool pictures_wanted(const json::Value& arguments) {
  if (!arguments.is_object()) return true;
  auto it = arguments.find("images");
  return it == arguments.end() || !(it->is_boolean() && !it->get<bool>());
}

// A note's words, then each of its pictures that can still be loaded.
Said<json::Value> read_note_with_pictures(McpSession& session, const json::Value& arguments) {
  std::string text = TRY(required_text(arguments, "note", "Which note?"));
  FoundNote found = TRY(find_note(session, text));
  json::Value blocks = json::Value::array();
  blocks.push_back(text_block(note_text(found.note, found.pictures)));
  for (const NoteImage& p : found.pictures)
    if (auto picture = load_note_image(session.store, p.id)) blocks.push_back(image_block(*picture));
  return blocks;
}

// The answer is fixed: the version a client asks for in its params is not looked at.
json::Value initialize_result() {
  json::Value info = json::Value::object();
  info["name"] = std::string(kServerName);
  info["version"] = std::string(kServerVersion);
  json::Value out = json::Value::object();
  out["protocolVersion"] = std::string(kProtocolVersion);
  // The empty object is meaningful: having the key at all announces tools, and no options are
  // claimed for them.
  out["capabilities"] = object_with("tools", json::Value::object());
  out["serverInfo"] = std::move(info);
  return out;
}

// Malformed params are not refused here. Without a usable name the empty string is passed on as
// the tool's name, and without arguments the tool gets an empty object. Arguments that are given
// pass through whatever their type, so code further on must not assume an object.
json::Value tool_call_result(McpSession& session, const json::Value& params) {
  std::string name;
  json::Value arguments = json::Value::object();
  if (params.is_object()) {
    if (auto it = params.find("name"); it != params.end() && it->is_string()) name = it->get<std::string>();
    if (auto it = params.find("arguments"); it != params.end()) arguments = *it;
  }
  auto said = call_tool(session, name, arguments);
  if (said) return object_with("content", std::move(*said));
  json::Value blocks = json::Value::array();
  blocks.push_back(text_block(std::move(said.error())));
  json::Value out = object_with("content", std::move(blocks));
  // The sentence goes out as normal content so the assistant can read it and react; this flag is
  // what tells it from a success.
  out["isError"] = true;
  return out;
}

// The result of a served method, or none for a method we do not serve.
std::optional<json::Value> method_result(McpSession& session, const Request& request) {
  const std::string& m = request.method;
  if (m == "initialize") return initialize_result();
  if (m == "tools/list") return object_with("tools", tool_catalogue());
  if (m == "tools/call") return tool_call_result(session, request.params);
  if (m == "prompts/list") return object_with("prompts", json::Value::array());
  if (m == "resources/list") return object_with("resources", json::Value::array());
  if (m == "ping") return json::Value::object();
  return std::nullopt;
}

// The line without its "\n" and a "\r" just before it.
std::string_view without_line_ending(std::string_view line, bool had_line_feed) {
  // getline has already taken the "\n". A "\r" is dropped only as part of a line ending: "abc\r\n"
  // gives "abc", but "abc\r" at the end of the input keeps its "\r".
  if (had_line_feed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

Said<json::Value> call_tool(McpSession& session, std::string_view name, const json::Value& arguments) {
  // read_note is caught here because its answer can hold several blocks. With images set to false
  // it takes the plain path below, which yields a single text block.
  if (name == "read_note" && pictures_wanted(arguments)) return read_note_with_pictures(session, arguments);
  std::string answer = TRY(run_tool(session, name, arguments));
  json::Value blocks = json::Value::array();
  blocks.push_back(text_block(std::move(answer)));
  return blocks;
}

std::optional<json::Value> handle_request(McpSession& session, const Request& request) {
  auto result = method_result(session, request);
  // This check stands after the method has run, so a notification still has its effect, and before
  // the unknown-method error, so an unknown notification is passed over in silence.
  if (!request.id) return std::nullopt;
  if (!result)
    return error_response(*request.id, kMethodNotFoundCode, "No method called " + request.method + ".");
  return result_response(*request.id, std::move(*result));
}

void serve(McpSession& session, std::istream& in, std::ostream& out) {
  std::string buffer;
  while (std::getline(in, buffer)) {
    // Input that is not UTF-8 ends the session like the end of input.
    if (!is_valid_utf8(buffer)) return;
    // eof is set when getline ran into the end of the input before finding a line feed, which is
    // how a last, unfinished line is recognised.
    std::string_view line = without_line_ending(buffer, !in.eof());
    if (trim_white_space(line).empty()) continue;
    auto request = read_request(line);
    if (!request) {
      log::warn(log::target::kMcp, "could not read a message", {{"error", request.error().text()}});
      // The id is null because none could be read from the line. The loop then goes on, so one bad
      // message does not end the session.
      write_response(out, error_response(nullptr, kParseErrorCode, kParseErrorMessage));
      continue;
    }
    if (auto response = handle_request(session, *request)) write_response(out, *response);
  }
}

}  // namespace wenlo::mcp
