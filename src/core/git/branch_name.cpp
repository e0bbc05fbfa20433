/*
 * Builds branch names from a task's key, number and title, with an optional person in front. Each
 * part is first reduced to a slug, then the title gets whatever the prefix leaves of the character
 * limit. Lengths are counted in code points, not bytes.
 */
#include "core/git/branch_name.hpp"

#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

constexpr std::size_t kBranchNameRoom = 60;

// The leading whole words of `slug` that fit in `room` characters; the first
// word cut to the room when not even it fits.
std::string fit_title(std::string_view slug, std::size_t room) {
  // With "fix-the-login-page" and room 10, "fix" takes 3 and "-the" 4, making 7; "-login" would
  // make 13, so the result is "fix-the".
  std::string kept;
  std::size_t kept_chars = 0;
  while (!slug.empty()) {
    const auto end = slug.find('-');
    const auto word = slug.substr(0, end);
    const auto needed = code_point_count(word) + (kept.empty() ? 0 : 1);
    if (kept_chars + needed > room) break;
    if (!kept.empty()) kept += '-';
    kept += word;
    kept_chars += needed;
    if (end == std::string_view::npos) break;
    slug.remove_prefix(end + 1);
  }
  // Reached with the slug still whole when its first word is too long, so the cut falls inside
  // that word.
  if (kept.empty()) return std::string(code_point_prefix(slug, room));
  return kept;
}

}  // namespace

std::string slugify(std::string_view text) {
  std::string slug;
  bool separated = false;
  char32_t c = 0;
  std::string one;
  for (std::size_t pos = 0; pos < text.size();) {
    c = next_code_point(text, pos);
    if (!is_alphanumeric(c)) {
      separated = true;
      continue;
    }
    // The "-" is written only once another letter or digit follows, which keeps separators off
    // both ends.
    if (separated && !slug.empty()) slug += '-';
    separated = false;
    one.clear();
    append_utf8(one, c);
    slug += c < 0x80 ? ascii_lower(one) : to_lower(one);
  }
  return slug;
}

std::string issue_branch_name(const Issue& issue, std::string_view team_key,
                              const std::optional<std::string>& person) {
  auto prefix = slugify(std::string(team_key) + "-" + std::to_string(issue.number));
  if (person) {
    if (const auto who = slugify(*person); !who.empty()) prefix = who + "/" + prefix;
  }
  const auto j = code_point_count(prefix);
  // One character is reserved for the joining "-": the prefix "eng-142" has 7, leaving 52 for the
  // title. The comparison comes first because the unsigned subtraction would wrap around for a
  // prefix of 60 or more.
  const std::size_t room = j + 1 > kBranchNameRoom ? 0 : kBranchNameRoom - 1 - j;
  const auto title = slugify(issue.title);
  std::string part;
  if (code_point_count(title) <= room) {
    part = title;
  } else if (j + 1 < kBranchNameRoom) {
    part = fit_title(title, room);
  }
  return part.empty() ? prefix : prefix + "-" + part;
}

}  // namespace wenlo
