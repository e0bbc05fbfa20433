// The import: the tags named in the file are found or made first, then each
// row is filed through create_issue and given exactly its own tags. Rows are
// committed a batch at a time (one flush per batch instead of two per row, and
// other work gets the store between batches); a failing row is undone alone
// and the rows filed before it are kept.
#include "core/store/import.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

#include "core/base/try.hpp"
#include "core/messages/results_tools.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/issue_changes.hpp"
#include "core/store/store.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

constexpr const char* kImportedTagColor = "#8b8b8b";
constexpr std::size_t kImportBatchRows = 250;

// The calendar forms in the order they are tried: day first before month first.
constexpr std::string_view kDateForms[] = {"%Y-%m-%d", "%d/%m/%Y", "%m/%d/%Y", "%d %b %Y", "%b %d, %Y"};

constexpr std::string_view kMonthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                            "july",    "august",   "september", "october", "november", "december"};

struct CalendarDate {
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
};

// Reads between `min` and `max` ASCII digits.
bool read_digits(std::string_view& text, std::size_t min, std::size_t max, std::int64_t& out) {
  std::size_t n = 0;
  out = 0;
  while (n < text.size() && n < max && std::isdigit(static_cast<unsigned char>(text[n]))) out = out * 10 + (text[n++] - '0');
  if (n < min) return false;
  text.remove_prefix(n);
  return true;
}

// A month's three-letter abbreviation or its whole name, in any case.
bool read_month_name(std::string_view& text, unsigned& month) {
  for (unsigned m = 0; m < std::size(kMonthNames); ++m) {
    std::string_view name = kMonthNames[m];
    if (text.size() < 3 || !equals_ascii_ignore_case(text.substr(0, 3), name.substr(0, 3))) continue;
    std::size_t whole = name.size();
    std::size_t taken = text.size() >= whole && equals_ascii_ignore_case(text.substr(0, whole), name) ? whole : 3;
    text.remove_prefix(taken);
    month = m + 1;
    return true;
  }
  return false;
}

// The whole text read with one form; a space in the form takes any run of
// white space, none included.
std::optional<CalendarDate> read_date_form(std::string_view text, std::string_view form) {
  CalendarDate d;
  for (std::size_t i = 0; i < form.size(); ++i) {
    char f = form[i];
    if (f == ' ') {
      while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
      continue;
    }
    if (f != '%') {
      if (text.empty() || text.front() != f) return std::nullopt;
      text.remove_prefix(1);
      continue;
    }
    std::int64_t n = 0;
    switch (form[++i]) {
      case 'Y':
        if (!read_digits(text, 1, 6, n)) return std::nullopt;
        d.year = n;
        break;
      case 'm':
        if (!read_digits(text, 1, 2, n)) return std::nullopt;
        d.month = static_cast<unsigned>(n);
        break;
      case 'd':
        if (!read_digits(text, 1, 2, n)) return std::nullopt;
        d.day = static_cast<unsigned>(n);
        break;
      case 'b':
        if (!read_month_name(text, d.month)) return std::nullopt;
        break;
    }
  }
  if (!text.empty()) return std::nullopt;
  return d;
}

bool has_time_part(std::string_view text) {
  return text.size() > 10 && (text[10] == 'T' || text[10] == 't' || text[10] == ' ');
}

// Lower-cased tag name to tag id.
using TagIds = std::unordered_map<std::string, std::string>;

Result<TagIds> existing_tags(const Store& store, std::string_view workspace_id) {
  TagIds ids;
  // By name then id: of two names differing only in case, the later wins.
  for (const Label& label : TRY(store.load_labels(workspace_id))) ids[to_lower(label.name)] = label.id;
  return ids;
}

// The file's tags, each found by its name in any case or else made.
Result<TagIds> import_tags(const Store& store, std::string_view workspace_id, const std::vector<std::string>& names) {
  TagIds existing = TRY(existing_tags(store, workspace_id));
  TagIds imported;
  for (const std::string& name : names) {
    std::string key = to_lower(name);
    if (imported.contains(key)) continue;
    auto found = existing.find(key);
    imported[key] = found != existing.end() ? found->second
                                            : TRY(store.create_label(workspace_id, name, kImportedTagColor)).id;
  }
  return imported;
}

Result<std::string> default_column(const Store& store, std::string_view team_id) {
  for (const WorkflowState& column : TRY(store.load_columns(team_id)))
    if (column.kind == StateKind::Unstarted) return column.id;
  return fail(invalid_error("This team has no columns to import into."));
}

}  // namespace

std::optional<Timestamp> read_import_due_date(std::string_view cell) {
  std::string_view text = trim_white_space(cell);
  if (text.empty()) return std::nullopt;
  if (has_time_part(text)) {
    if (auto t = parse_timestamp(text)) return *t;
  }
  for (std::string_view form : kDateForms) {
    auto d = read_date_form(text, form);
    if (!d) continue;
    if (auto t = Timestamp::from_civil(d->year, d->month, d->day, 12 * 3600, 0)) return t;
  }
  return std::nullopt;
}

Result<std::uint64_t> Store::apply_import(std::string_view workspace_id, std::string_view team_id,
                                          std::string_view actor_id, const ImportPreview& preview,
                                          const std::map<std::string, std::string>& status_map) const {
  if (preview.tasks.empty()) return 0;
  TagIds tags = TRY(import_tags(*this, workspace_id, preview.labels));
  std::string fallback = TRY(default_column(*this, team_id));

  auto file_row = [&](const ImportRow& row) -> Status {
    NewIssue n;
    n.workspace_id = std::string(workspace_id);
    n.team_id = std::string(team_id);
    n.title = row.title;
    n.description = row.description;
    n.creator_id = std::string(actor_id);
    auto mapped = row.status ? status_map.find(*row.status) : status_map.end();
    n.state_id = mapped != status_map.end() ? mapped->second : fallback;
    n.priority = row.priority;
    n.estimate = row.estimate;
    if (row.due_date) n.due_date = read_import_due_date(*row.due_date);
    Issue issue = TRY(create_issue(n));

    std::vector<std::string> label_ids;
    for (const std::string& name : row.labels) {
      auto found = tags.find(to_lower(name));
      if (found != tags.end()) label_ids.push_back(found->second);
    }
    // Exactly the row's tags, replacing any a rule or the classifier just put on.
    if (!label_ids.empty()) TRY(set_issue_labels(issue.id, label_ids));
    return {};
  };

  const auto& rows = preview.tasks;
  for (std::size_t start = 0; start < rows.size(); start += kImportBatchRows) {
    auto lock = TRY(this->lock());
    auto tx = TRY(Transaction::begin(lock.conn()));
    const std::size_t end = std::min(rows.size(), start + kImportBatchRows);
    Status outcome;
    for (std::size_t i = start; outcome && i < end; ++i) outcome = file_row(rows[i]);
    TRY(tx.commit());  // keeps the rows filed before a failing one
    TRY(outcome);
  }
  return rows.size();
}

}  // namespace wenlo
