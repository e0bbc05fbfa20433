/*
 * Finds a folder's README and returns its opening part, cut at a line or character boundary when
 * it is too long. read_folder_readme tries the known names in order and reads a bounded prefix
 * through read_readme, which checks the UTF-8 before readme_excerpt shortens the text and adds the
 * note about the cut. Failures come back as messages in the result.
 */
#include "core/readme/readme_excerpt.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>
#include <filesystem>

#include "core/util/file_io.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where an over-long text is cut: the last line break before the character
// holding byte kReadmeLimitBytes, else that character's start.
std::size_t readme_cut(std::string_view text) {
  // Needs a text longer than the limit, or text[b] would lie outside it.
  std::size_t b = kReadmeLimitBytes;
  while (b > 0 && is_continuation_byte(text[b])) --b;
  const auto line_break = text.substr(0, b).rfind('\n');
  return line_break == std::string_view::npos ? b : line_break;
}

bool is_regular_file_at(const std::string& path, bool follow_links) {
  struct stat info {};
  // lstat describes a link itself, which is not a regular file, so linked READMEs are passed over
  // unless links are followed.
  const int rc = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return rc == 0 && S_ISREG(info.st_mode);
}

// The excerpt of a README read through its first kReadmeLimitBytes + 1 bytes:
// only the part that is shown has to be valid UTF-8.
std::expected<std::string, std::string> read_readme(const std::string& path, bool follow_links) {
  // The one extra byte tells a README of exactly the limit from a longer one.
  auto bytes = read_regular_file_prefix(path, kReadmeLimitBytes + 1, follow_links);
  if (!bytes) return bytes;
  const std::string_view text = *bytes;
  // The read may end in the middle of a character, so checking the whole prefix could refuse a
  // valid file.
  const auto kept = text.size() > kReadmeLimitBytes ? text.substr(0, readme_cut(text)) : text;
  if (!is_valid_utf8(kept)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return readme_excerpt(text);
}

}  // namespace

std::string readme_excerpt(std::string_view text) {
  if (text.size() <= kReadmeLimitBytes) return std::string(text);
  std::string out(text.substr(0, readme_cut(text)));
  out += kReadmeCutNote;
  return out;
}

FolderReadme read_folder_readme(const std::string& folder, ReadmeLookup how) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return {std::nullopt, "",
            folder + " isn't there any more. It may have been moved, renamed, or be on a drive that isn't plugged in."};
  }
  for (const auto name : kReadmeNames) {
    const auto path = (std::filesystem::path(folder) / name).string();
    if (!is_regular_file_at(path, how.follow_links)) continue;
    auto text = read_readme(path, how.follow_links);
    if (text) return {std::string(name), std::move(*text), std::nullopt};
    // With first_readable set, an unreadable file gives way to the next name; if none can be read,
    // the result is the same as for a folder without a README.
    if (how.first_readable) continue;
    return {std::string(name), "", std::string(name) + " couldn't be read: " + text.error()};
  }
  return {std::nullopt, "", std::nullopt};
}

}  // namespace wenlo
