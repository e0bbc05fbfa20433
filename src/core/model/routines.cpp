/*
 * Implements the routines that are not templates: picking columns and labels, splitting and
 * filtering texts, and adding up logged time. Each works only on its arguments and returns new
 * values, so no state is shared and no order of calls is needed. Input without a match gives an
 * empty list, an empty text or nullopt.
 */
#include "core/model/routines.hpp"

#include <limits>

#include "core/util/unicode.hpp"

namespace wenlo {

std::set<std::string> finished_column_ids(const std::vector<WorkflowState>& columns) {
  std::set<std::string> out;
  for (const auto& c : columns)
    if (is_finished(c.kind)) out.insert(c.id);
  return out;
}

std::optional<WorkflowState> first_unstarted_column(const std::vector<WorkflowState>& columns) {
  for (const auto& c : columns)
    if (c.kind == StateKind::Unstarted) return c;
  return std::nullopt;
}

std::vector<std::string> numbered_placeholders(std::int64_t first, std::int64_t last) {
  std::vector<std::string> out;
  // Needed because the loop below ends only when n equals last, which counting up from a larger
  // first would not reach.
  if (first > last) return out;
  // Stops at `last` before stepping, so a last of the largest value cannot overflow.
  for (std::int64_t n = first;; ++n) {
    out.push_back("?" + std::to_string(n));
    if (n == last) break;
  }
  return out;
}

std::vector<std::string> split_list_cell(std::string_view cell) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The bound includes the size, so a cell ending in a separator gets one last, empty piece, which
  // is dropped. For "a, ;b" the pieces are "a", a blank one that is left out, and "b"; start then
  // becomes 6, past the size of 5.
  while (start <= cell.size()) {
    std::size_t end = cell.find_first_of(",;", start);
    if (end == std::string_view::npos) end = cell.size();
    std::string_view piece = trim_white_space(cell.substr(start, end - start));
    if (!piece.empty()) out.emplace_back(piece);
    start = end + 1;
  }
  return out;
}

std::vector<std::string> trimmed_texts(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.emplace_back(trim_white_space(t));
  return out;
}

namespace {

// Whole seconds from `start` to `end`, truncated toward zero.
std::int64_t whole_seconds_between(Timestamp start, Timestamp end) {
  std::int64_t seconds = end.seconds() - start.seconds();
  std::int64_t nanos = static_cast<std::int64_t>(end.nanos()) - static_cast<std::int64_t>(start.nanos());
  // The nanosecond parts can pull against the seconds. From 10.9 s to 12.1 s the seconds differ by
  // 2 but only 1.2 s passed, so one is taken off; the next line does the same for backward spans.
  if (seconds > 0 && nanos < 0) --seconds;
  if (seconds < 0 && nanos > 0) ++seconds;
  return seconds;
}

}  // namespace

std::int64_t total_minutes(const std::vector<TimeEntry>& entries, Timestamp now) {
  std::int64_t total = 0;
  for (const auto& e : entries) {
    // Each entry is cut to whole minutes before adding, so two entries of 90 s give 2 minutes, not
    // 3.
    std::int64_t minutes = whole_seconds_between(e.started_at, e.ended_at.value_or(now)) / 60;
    if (minutes < 1) continue;
    // A sum too large for the type stays at the largest value instead of wrapping to a negative
    // one.
    if (__builtin_add_overflow(total, minutes, &total)) return std::numeric_limits<std::int64_t>::max();
  }
  return total;
}

std::vector<std::string> other_server_names(const std::vector<std::string>& names) {
  return without_text(names, "wenlo");
}

std::vector<std::string> without_text(const std::vector<std::string>& texts, std::string_view text) {
  std::vector<std::string> out;
  for (const auto& t : texts)
    if (t != text) out.push_back(t);
  return out;
}

std::vector<std::string> reference_texts(const std::vector<std::pair<std::string, std::int64_t>>& references) {
  std::vector<std::string> out;
  out.reserve(references.size());
  for (const auto& [key, number] : references) out.push_back(key + "-" + std::to_string(number));
  return out;
}

std::optional<Label> label_for_tag_class(const std::vector<Label>& labels, std::string_view tag_name) {
  // Only the label's name is trimmed; tag_name is compared as given, so blanks around it would
  // prevent a match.
  for (const auto& l : labels)
    if (equals_ascii_ignore_case(trim_white_space(l.name), tag_name)) return l;
  return std::nullopt;
}

std::string leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  // The digits stay text, so leading zeros survive and a long run cannot overflow: "007a" gives
  // "007", and "a7" gives an empty text.
  return std::string(text.substr(0, n));
}

}  // namespace wenlo
