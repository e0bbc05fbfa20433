/*
 * Cuts git's separator-delimited output into commits and branches, and finds task references in
 * their text. Records are trimmed and split into fields before the structs are built. References
 * are searched for in commit subjects and branch names by one scanner that works on code points,
 * so that its word-boundary checks see whole characters. Branches are then grouped by the
 * reference they name.
 */
#include "core/git/git_records.hpp"

#include <algorithm>
#include <charconv>

#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

constexpr char kGitUnitSeparator = '\x1f';
constexpr char kGitRecordSeparator = '\x1e';

// git log ends each record with a newline after the record separator, so that newline turns up at
// the front of the next record.
std::string_view trim_line_ends(std::string_view text) {
  const auto is_end = [](char c) { return c == '\n' || c == '\r'; };
  while (!text.empty() && is_end(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_end(text.back())) text.remove_suffix(1);
  return text;
}

// The first `limit` fields of a record (fewer when it has fewer); the rest of
// the record after the limit-th separator is dropped.
std::vector<std::string_view> split_fields(std::string_view record, std::size_t limit) {
  // An empty record still gives one empty field, so callers check the content of the first field
  // as well as the count.
  std::vector<std::string_view> fields;
  while (fields.size() < limit) {
    const auto end = record.find(kGitUnitSeparator);
    fields.push_back(record.substr(0, end));
    if (end == std::string_view::npos) break;
    record.remove_prefix(end + 1);
  }
  return fields;
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  // A code point takes at least one byte, so the byte count is enough room.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(next_code_point(text, pos));
  return out;
}

bool same_key_char(char32_t a, char32_t b) {
  // Folds only A to Z; other letters have to match exactly.
  const auto fold = [](char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; };
  return fold(a) == fold(b);
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The caller must ensure that p + key.size() stays within the text, as nothing is checked here.
// The loop condition in scan_key does that.
bool key_matches_at(const std::vector<char32_t>& text, const std::vector<char32_t>& key, std::size_t p) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (!same_key_char(text[p + i], key[i])) return false;
  }
  return true;
}

// Expects only ASCII digits in the range, so the cast to char loses nothing. A number beyond the
// 64-bit range, such as 9223372036854775808, gives none.
std::optional<std::int64_t> read_number(const std::vector<char32_t>& digits_from, std::size_t begin, std::size_t end) {
  std::string digits;
  for (std::size_t i = begin; i < end; ++i) digits.push_back(static_cast<char>(digits_from[i]));
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Appends the references of one key, scanning left to right.
void scan_key(const std::vector<char32_t>& text, const std::string& key_text, std::vector<TaskReference>& out) {
  const auto key = code_points(key_text);
  // A match needs at least one character after the key, for the "-".
  if (key.empty() || key.size() >= text.size()) return;
  std::size_t p = 0;
  // For the key "ENG" in "Fix ENG-142 now", p stops at 4, the dash is at 7 and the digits end at
  // 11, giving 142. In "ENG-142a" the letter after the digits rejects the match.
  while (p + key.size() < text.size()) {
    const bool starts_word = p == 0 || !is_alphanumeric(text[p - 1]);
    const std::size_t dash = p + key.size();
    if (!starts_word || text[dash] != U'-' || !key_matches_at(text, key, p)) {
      ++p;
      continue;
    }
    std::size_t end = dash + 1;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    // Resumes after the dash and digits whether or not they form a reference, so "ENG-ENG-5" still
    // yields ENG-5 from its second half.
    p = end;
    if (end == dash + 1) continue;
    if (end < text.size() && is_alphanumeric(text[end])) continue;
    const auto number = read_number(text, dash + 1, end);
    if (!number) continue;
    // Takes the key's spelling from the list and the number's value, so "eng-007" and "ENG-7" are
    // one reference.
    TaskReference found{key_text, *number};
    if (std::find(out.begin(), out.end(), found) == out.end()) out.push_back(std::move(found));
  }
}

}  // namespace

std::string TaskReference::text() const { return key + "-" + std::to_string(number); }

std::optional<GitCommit> parse_commit_record(std::string_view record) {
  record = trim_line_ends(record);
  if (record.empty()) return std::nullopt;
  const auto fields = split_fields(record, 4);
  // A commit needs all four fields, but only the hash must be non-empty; an empty subject is
  // accepted.
  if (fields.size() < 4 || fields[0].empty()) return std::nullopt;
  return GitCommit{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
}

std::vector<GitCommit> parse_commit_log(std::string_view listing) {
  std::vector<GitCommit> commits;
  while (true) {
    const auto end = listing.find(kGitRecordSeparator);
    // The text after the last separator is parsed too. When it is only a newline it trims to
    // nothing and adds no commit.
    if (auto commit = parse_commit_record(listing.substr(0, end))) commits.push_back(std::move(*commit));
    if (end == std::string_view::npos) break;
    listing.remove_prefix(end + 1);
  }
  return commits;
}

std::optional<ReferencedCommit> commit_references(const GitCommit& commit, const std::vector<std::string>& keys) {
  const auto found = find_issue_references(commit.subject, keys);
  if (found.empty()) return std::nullopt;
  ReferencedCommit referenced{commit, {}};
  for (const auto& reference : found) referenced.references.push_back(reference.text());
  return referenced;
}

std::int64_t parse_track_count(std::string_view track, std::string_view marker) {
  const auto at = track.find(marker);
  if (at == std::string_view::npos) return 0;
  const auto digits = track.substr(at + marker.size());
  // find_first_not_of gives npos when digits run to the end of the text; the minimum turns that
  // into the remaining length.
  const auto run = std::min(digits.size(), digits.find_first_not_of("0123456789"));
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + run, value);
  if (run == 0 || ec != std::errc{} || ptr != digits.data() + run) return 0;
  return value;
}

std::optional<BranchInfo> parse_branch_record(std::string_view record) {
  record = trim_line_ends(record);
  if (record.empty()) return std::nullopt;
  auto fields = split_fields(record, 4);
  // Unlike a commit, a branch may lack trailing fields: they become empty, which reads as
  // unpublished with counts of 0.
  fields.resize(4);
  if (fields[0].empty()) return std::nullopt;
  // A tracking text of "[ahead 2, behind 1]" gives 2 and 1, while "[gone]" gives 0 for both and
  // marks the branch orphaned.
  return BranchInfo{
      .name = std::string(fields[0]),
      .at = std::string(fields[1]),
      .published = !fields[2].empty(),
      .ahead = parse_track_count(fields[3], "ahead "),
      .behind = parse_track_count(fields[3], "behind "),
      .orphaned = fields[3].find("gone") != std::string_view::npos,
  };
}

std::vector<TaskReference> find_issue_references(std::string_view text, const std::vector<std::string>& keys) {
  std::vector<TaskReference> found;
  const auto chars = code_points(text);
  for (const auto& key : keys) scan_key(chars, key, found);
  return found;
}

std::vector<BranchLink> branches_by_reference(const std::vector<BranchInfo>& branches,
                                              const std::vector<std::string>& keys) {
  std::vector<BranchLink> links;
  for (const auto& branch : branches) {
    const auto found = find_issue_references(branch.name, keys);
    if (found.empty()) continue;
    // Only the first reference counts, and the order of keys decides which that is: "ops-3-eng-7"
    // with the keys ENG, OPS is linked to ENG-7.
    auto reference = found.front().text();
    const auto link = std::find_if(links.begin(), links.end(), [&](const auto& l) { return l.reference == reference; });
    if (link == links.end()) {
      links.push_back(BranchLink{std::move(reference), branch});
    } else if (branch.at > link->branch.at) {
      link->branch = branch;
    }
  }
  return links;
}

}  // namespace wenlo
