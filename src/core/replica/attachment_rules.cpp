/*
 * Cleans and checks the name, type and data of an attached file. The name and type functions
 * return the form to keep, and attachment_problem runs the same functions over finished values and
 * reports the first that would come out different. The data is decoded just to learn its size,
 * which must match the size stated beside it.
 */
#include "core/replica/attachment_rules.hpp"

#include <algorithm>
#include <iterator>

#include "core/util/base64.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {

namespace {

// Base64 writes four characters for three bytes: 3,145,728 / 3 * 4 = 4,194,304.
constexpr std::size_t kMaxDataChars = 4'194'304;  // the Base64 text of kMaxBytes
constexpr std::size_t kMaxBytes = 3'145'728;
constexpr std::size_t kMaxNameChars = 255;
constexpr std::string_view kKeptTypes[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};

bool is_control(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

}  // namespace

std::string attachment_name(std::string_view given) {
  // Both separators count on every platform: "C:\docs/a.png" gives "a.png".
  std::size_t slash = given.find_last_of("/\\");
  const std::string unmarked = without_bidi_controls(slash == std::string_view::npos ? given : given.substr(slash + 1));
  std::string_view name = trim_white_space(unmarked);
  // The limit counts code points, so 255 accented letters fit though they take more bytes.
  if (name.empty() || name == "." || name == ".." || code_point_count(name) > kMaxNameChars) return {};
  for (std::size_t pos = 0; pos < name.size();)
    if (is_control(next_code_point(name, pos))) return {};
  return std::string(name);
}

std::string attachment_type(std::string_view mime) {
  bool kept = std::find(std::begin(kKeptTypes), std::end(kKeptTypes), mime) != std::end(kKeptTypes);
  return kept ? std::string(mime) : "application/octet-stream";
}

Result<std::size_t> checked_size(std::string_view data) {
  if (data.size() > kMaxDataChars) return fail(invalid_error("Files can be up to 3 MB each."));
  auto bytes = base64_decode(data);
  if (!bytes) return fail(invalid_error("This file could not be read."));
  if (bytes->empty() || bytes->size() > kMaxBytes) return fail(invalid_error("Choose a non-empty file up to 3 MB."));
  return bytes->size();
}

std::optional<std::string> attachment_problem(std::string_view name, std::string_view mime, std::int64_t size,
                                              std::string_view data) {
  if (attachment_name(name) != name) return "the file's name breaks the naming rule";
  // An unlisted type comes back as "application/octet-stream" and differs, while that type itself
  // comes back equal and passes.
  if (attachment_type(mime) != mime) return "the file's type is not one kept here";
  auto decoded = checked_size(data);
  if (!decoded) return decoded.error().display();
  if (static_cast<std::int64_t>(*decoded) != size) return "the file's size does not match its data";
  return std::nullopt;
}

}  // namespace wenlo
