/*
 * Builds a one-line script call from an event name and a payload. Both are written out by the JSON
 * writer and then escaped, so quotes in either cannot end the literal early.
 */
#include "app/event_script.hpp"

#include "core/json/value_tree.hpp"

namespace wenlo::app {

namespace {

// JSON text with the two line separators a script must not see raw.
std::string script_safe(std::string text) {
  static constexpr std::string_view kSeparators[] = {"\xE2\x80\xA8", "\xE2\x80\xA9"};
  static constexpr std::string_view kEscapes[] = {"\\u2028", "\\u2029"};
  for (std::size_t i = 0; i < 2; ++i) {
    // The search resumes after the inserted escape, so each pass moves forward until no separator
    // is left.
    for (auto at = text.find(kSeparators[i]); at != std::string::npos; at = text.find(kSeparators[i], at))
      text.replace(at, kSeparators[i].size(), kEscapes[i]), at += kEscapes[i].size();
  }
  return text;
}

}  // namespace

std::string event_script(std::string_view event, std::string_view payload_json, std::string_view receiver_name) {
  auto payload = json::parse(payload_json);
  std::string name = script_safe(json::write(json::Value(std::string(event))));
  std::string data = script_safe(payload ? json::write(*payload) : std::string("null"));
  std::string receiver = "window." + std::string(receiver_name);
  // The guard makes the script do nothing on a page that has not defined the receiver.
  return receiver + " && " + receiver + "(" + name + ", " + data + ");";
}

}  // namespace wenlo::app
