#include "webhost/frontend_log.hpp"

#include "core/json/text_writer.hpp"

namespace wenlo::webhost {

namespace {

// Back to the start of the UTF-8 sequence holding byte `at`.
std::size_t char_boundary(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

std::string display_field(std::string_view text, std::size_t cap) {
  bool cut = text.size() > cap;
  if (cut) text = text.substr(0, char_boundary(text, cap));
  // A JSON string's escapes: no control character survives, and bytes that
  // are not UTF-8 become U+FFFD.
  std::string out;
  json::TextWriter::append_string(out, text);
  if (cut) out.insert(out.size() - 1, "…");
  return out;
}

std::string frontend_error_line(std::string_view context, std::string_view message) {
  return "frontend error context=" + display_field(context) + " message=" + display_field(message);
}

}  // namespace wenlo::webhost
