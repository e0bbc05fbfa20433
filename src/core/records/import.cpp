// The import: the tags named in the file are found or made first, then the
// rows are filed a batch at a time (one flush per batch, and other work gets
// the store between batches). Within a batch what filing reads for every task
// is kept in hand: the team's next number, each column's last place
// and the classifier's settings; a rule or a suggested tag
// that writes on its own makes them be read again. A failing row is undone
// and the rows before it are kept: a row is checked before its first write,
// so one refused leaves nothing to undo; one failing after it (the database
// itself failing) has the batch undone and filed again up to that row. A
// savepoint for every row would copy each page it touches once more.
#include "core/records/columns.hpp"
#include "core/records/import.hpp"

#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <unordered_map>

#include "core/base/try.hpp"
#include "core/model/desk.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/position/order_key.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_queries.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/rules.hpp"
#include "core/store/store.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

constexpr const char* kImportedTagColor = "#8b8b8b";
constexpr std::size_t kImportBatchRows = 1000;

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
  for (const Label& label : TRY(load_labels(store, workspace_id))) ids[to_lower(label.name)] = label.id;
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
    imported[key] =
        found != existing.end() ? found->second : TRY(create_label(store, workspace_id, name, kImportedTagColor)).id;
  }
  return imported;
}

Result<std::string> default_column(const Store& store, std::string_view team_id) {
  for (const WorkflowState& column : TRY(load_columns(store, team_id)))
    if (column.kind == StateKind::Unstarted) return column.id;
  return fail(invalid_error("This team has no columns to import into."));
}

Result<bool> team_has_rules(const Store& store, std::string_view team_id) {
  auto rules = TRY(load_automations(store, team_id));
  return std::any_of(rules.begin(), rules.end(), [](const Automation& r) { return r.enabled; });
}

// What holds for every row of one import.
struct ImportTarget {
  std::string workspace_id;
  std::string team_id;
  std::string actor_id;
  TagIds tags;
  std::string fallback_column;
  ClassifierSettings classifier;
  bool rules = false;
};

Result<ImportTarget> import_target(const Store& store, std::string_view workspace_id, std::string_view team_id,
                                   std::string_view actor_id, const ImportPreview& preview) {
  ImportTarget t{std::string(workspace_id), std::string(team_id), std::string(actor_id), {}, {}, {}, false};
  t.tags = TRY(import_tags(store, workspace_id, preview.labels));
  t.fallback_column = TRY(default_column(store, team_id));
  t.classifier = TRY(read_classifier_settings(store));
  t.rules = TRY(team_has_rules(store, team_id));
  return t;
}

NewIssue new_issue_of(const ImportTarget& target, const ImportRow& row,
                      const std::map<std::string, std::string>& status_map) {
  NewIssue n;
  n.workspace_id = target.workspace_id;
  n.team_id = target.team_id;
  n.title = row.title;
  n.description = row.description;
  n.creator_id = target.actor_id;
  auto mapped = row.status ? status_map.find(*row.status) : status_map.end();
  n.state_id = mapped != status_map.end() ? mapped->second : target.fallback_column;
  n.priority = row.priority;
  n.estimate = row.estimate;
  if (row.due_date) n.due_date = read_import_due_date(*row.due_date);
  return n;
}

std::vector<std::string> row_label_ids(const TagIds& tags, const ImportRow& row) {
  std::vector<std::string> ids;
  for (const std::string& name : row.labels) {
    auto found = tags.find(to_lower(name));
    if (found != tags.end()) ids.push_back(found->second);
  }
  return ids;
}

// Files the rows of one batch inside its transaction, reading what every task
// needs once. `forget` drops what a write by other code may have changed.
class BatchFiler {
 public:
  BatchFiler(const Store& store, sqlite::Connection& conn, const ImportTarget& target)
      : store_(store), conn_(conn), target_(target) {}

  // Files one row; after a failure, wrote_part() tells whether the row had
  // begun writing.
  Status file(const ImportRow& row, const std::map<std::string, std::string>& status_map) {
    NewIssue input = new_issue_of(target_, row, status_map);
    std::string title(trim_white_space(input.title));
    if (title.empty()) return fail(invalid_error("A task needs a title."));
    Suggestion suggestion = suggest_for(input, title, target_.classifier);

    Timestamp now = store_.now();
    auto number = TRY(next_number());
    auto position = TRY(next_position(*input.state_id));
    Issue issue = new_issue_row(store_, input, std::move(title), suggestion.priority,
                                {number, *input.state_id, position}, now);
    wrote_part_ = true;
    TRY(write_new_issue(conn_, store_, issue));
    last_positions_[issue.state_id] = issue.position;
    if (suggestion.tag || target_.rules) {
      tag_new_issue(store_, issue, suggestion.tag);
      if (target_.rules) run_rules_after_commit(store_, issue.id, trigger::Created{}, issue.creator_id);
      forget();
    }
    // Exactly the row's tags, replacing any a rule or the classifier just put on.
    auto label_ids = row_label_ids(target_.tags, row);
    if (!label_ids.empty()) {
      TRY(write_issue_labels(conn_, issue.id, label_ids));
    }
    wrote_part_ = false;
    last_number_ = {number, now};
    return {};
  }

  bool wrote_part() const { return wrote_part_; }

  // Moves the team's counter past the last number handed out.
  Status finish() {
    if (!last_number_) return {};
    return store_next_issue_number(conn_, target_.team_id, last_number_->first + 1, last_number_->second);
  }

 private:
  void forget() {
    last_positions_.clear();
  }

  Result<std::int64_t> next_number() {
    if (!last_number_) return free_issue_number(conn_, target_.team_id);
    return checked_issue_number(last_number_->first + 1);
  }

  Result<std::string> next_position(const std::string& state_id) {
    auto known = last_positions_.find(state_id);
    if (known != last_positions_.end()) return order_key_between(known->second, std::nullopt);
    TRY(require_team_state(conn_, state_id, target_.team_id));
    auto last = TRY(query_last_position_in_state(conn_, state_id));
    return order_key_between(last, std::nullopt);
  }

  const Store& store_;
  sqlite::Connection& conn_;
  const ImportTarget& target_;
  // Each column's last place, as this batch left it.
  std::unordered_map<std::string, std::string> last_positions_;
  // The last number handed out and when.
  std::optional<std::pair<std::int64_t, Timestamp>> last_number_;
  bool wrote_part_ = false;
};

// Files the rows in one transaction, committed with the rows before a failing
// one; answers the failure, and adds the rows filed to `filed`.
Status file_batch(const Store& store, const ImportTarget& target, std::span<const ImportRow> rows,
                  const std::map<std::string, std::string>& status_map, std::uint64_t& filed) {
  std::size_t n = 0;
  Status status;
  {
    auto lock = TRY(store.lock());
    auto tx = TRY(Transaction::begin(lock.conn()));
    BatchFiler filer(store, lock.conn(), target);
    for (; n < rows.size() && status; ++n) status = filer.file(rows[n], status_map);
    if (!status) --n;  // the failing row
    if (status || !filer.wrote_part()) {
      TRY(filer.finish());
      TRY(tx.commit());  // keeps the rows filed before a failing one
      filed += n;
      return status;
    }
  }  // undone: the failing row wrote part of itself
  if (n > 0) TRY(file_batch(store, target, rows.first(n), status_map, filed));
  return status;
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

ImportOutcome file_import(const Store& store, std::string_view workspace_id, std::string_view team_id,
                          std::string_view actor_id, const ImportPreview& preview,
                          const std::map<std::string, std::string>& status_map) {
  ImportOutcome outcome;
  if (preview.tasks.empty()) return outcome;
  auto target = import_target(store, workspace_id, team_id, actor_id, preview);
  if (!target) {
    outcome.failure = target.error();
    return outcome;
  }
  const std::span<const ImportRow> rows = preview.tasks;
  for (std::size_t start = 0; start < rows.size() && !outcome.failure; start += kImportBatchRows) {
    const std::size_t count = std::min(rows.size() - start, kImportBatchRows);
    Status batch = file_batch(store, *target, rows.subspan(start, count), status_map, outcome.filed);
    if (!batch) outcome.failure = batch.error();
  }
  return outcome;
}

Result<std::uint64_t> apply_import(const Store& store, std::string_view workspace_id, std::string_view team_id,
                                   std::string_view actor_id, const ImportPreview& preview,
                                   const std::map<std::string, std::string>& status_map) {
  ImportOutcome outcome = file_import(store, workspace_id, team_id, actor_id, preview, status_map);
  if (outcome.failure) return fail(std::move(*outcome.failure));
  return outcome.filed;
}

}  // namespace wenlo
