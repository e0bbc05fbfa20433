/*
 * Turns a CSV export into a preview of importable tasks. parse_import_table drives it: parse_csv
 * splits the text into rows, the first row is trimmed and lower-cased into headers, and those
 * headers decide both the source and which column feeds each field. Later rows are read through a
 * RowReader; one with a title becomes a task through import_row, one without goes to the skipped
 * list, and a blank one is dropped. The lookup tables are compared with lower-cased text, so their
 * entries must be lower case.
 */
#include "core/import/import_table.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <set>

#include "core/util/unicode.hpp"

namespace wenlo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNoTitleReason = "No title — there is nothing to call this task.";

// The enumerator values double as indexes into FieldColumns, so they must stay contiguous from 0
// and kImportFieldCount must grow with them.
enum class ImportField : std::uint8_t { Title, Description, Status, Priority, Assignee, Labels, DueDate, Estimate };
constexpr std::size_t kImportFieldCount = 8;

struct FieldSynonyms {
  ImportField field;
  std::array<std::string_view, 4> names;  // most preferred first; empty ends the list
};

constexpr FieldSynonyms kHeaderSynonyms[kImportFieldCount] = {
    {ImportField::Title, {"title", "name", "summary", "task name"}},
    {ImportField::Description, {"description", "body", "notes", "task description"}},
    {ImportField::Status, {"status", "state", "state name"}},
    {ImportField::Priority, {"priority", "priority name"}},
    {ImportField::Assignee, {"assignee", "assignee name", "assigned to", "assignee email"}},
    {ImportField::Labels, {"labels", "label", "tags", "components"}},
    {ImportField::DueDate, {"due date", "duedate", "target date", "due"}},
    {ImportField::Estimate, {"estimate", "story points", "points", "estimate value"}},
};

struct PriorityWords {
  Priority priority;
  std::array<std::string_view, 6> words;
};

// A bare number is not the same as its "p" form: "1" is urgent, while "p1" is high along with "2".
constexpr PriorityWords kPriorityWords[] = {
    {Priority::Urgent, {"urgent", "highest", "blocker", "critical", "p0", "1"}},
    {Priority::High, {"high", "major", "important", "p1", "2"}},
    {Priority::Medium, {"medium", "normal", "moderate", "p2", "3"}},
    {Priority::Low, {"low", "minor", "whenever", "p3", "4"}},
};

// Which headers make a tracker, by the first rule that holds.
struct SourceRule {
  ImportSource source;
  std::array<std::string_view, 3> all_of;  // every non-empty name present
};

// Order matters, since a header row may satisfy several rules: one with "issue key", "id", "team"
// and "status" is Jira because that rule comes first.
constexpr SourceRule kSourceRules[] = {
    {ImportSource::Jira, {"issue key"}},
    {ImportSource::Jira, {"issue type"}},
    {ImportSource::Asana, {"task id", "section/column"}},
    {ImportSource::Linear, {"id", "team", "status"}},
    {ImportSource::Plane, {"state name"}},
    {ImportSource::Plane, {"sequence id", "state"}},
};

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

bool has_header(const std::vector<std::string>& headers, std::string_view name) {
  return std::find(headers.begin(), headers.end(), name) != headers.end();
}

ImportSource detect_source(const std::vector<std::string>& headers) {
  for (const auto& rule : kSourceRules) {
    // Unused slots in all_of are empty strings and count as present; without that, a rule with
    // fewer than three names could not hold unless some header was blank.
    const bool holds = std::all_of(rule.all_of.begin(), rule.all_of.end(),
                                   [&](std::string_view name) { return name.empty() || has_header(headers, name); });
    if (holds) return rule.source;
  }
  return ImportSource::Unknown;
}

using FieldColumns = std::array<std::optional<std::size_t>, kImportFieldCount>;

FieldColumns choose_columns(const std::vector<std::string>& headers) {
  FieldColumns columns{};
  for (const auto& synonyms : kHeaderSynonyms) {
    for (const auto name : synonyms.names) {
      // The preference order of the synonyms decides, not the order of the columns: with headers
      // "name,title" the title comes from column 1. When a header occurs twice, its first column
      // is taken.
      const auto it = std::find(headers.begin(), headers.end(), name);
      if (name.empty() || it == headers.end()) continue;
      columns[static_cast<std::size_t>(synonyms.field)] = static_cast<std::size_t>(it - headers.begin());
      break;
    }
  }
  return columns;
}

// A list of distinct texts in order of first appearance.
class DistinctTexts {
 public:
  void add(const std::string& text) {
    if (seen_.insert(text).second) list_.push_back(text);
  }
  std::vector<std::string> take() { return std::move(list_); }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> list_;
};

std::optional<std::int64_t> read_estimate(std::string_view cell) {
  if (cell.empty()) return std::nullopt;
  // from_chars does not accept a leading plus sign, so "+3" is read as "3".
  if (cell.front() == '+') cell.remove_prefix(1);
  double number = 0;
  const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), number);
  // The whole cell must be a number: "5" is read, while "5 pts" stops at the space and gives no
  // estimate.
  if (end != cell.data() + cell.size()) return std::nullopt;
  // Past the double's range: strtod says which end (or zero) it lies at.
  if (ec == std::errc::result_out_of_range) number = std::strtod(std::string(cell).c_str(), nullptr);
  else if (ec != std::errc{}) return std::nullopt;
  // A number that estimate_from_number turns down becomes an estimate of 0, unlike text that is no
  // number, which leaves the estimate unset.
  return estimate_from_number(number).value_or(0);
}

// Commas and semicolons both separate, and blank pieces are dropped: "bug; ui,,api" gives "bug",
// "ui" and "api". Repeats within a cell are kept.
std::vector<std::string> split_labels(std::string_view cell) {
  std::vector<std::string> labels;
  while (true) {
    const auto end = cell.find_first_of(",;");
    if (auto piece = trimmed(cell.substr(0, end)); !piece.empty()) labels.push_back(std::move(piece));
    if (end == std::string_view::npos) return labels;
    cell.remove_prefix(end + 1);
  }
}

// One data row's cells read through the chosen columns.
class RowReader {
 public:
  // Holds references only, so the row and the columns must outlive the reader.
  RowReader(const CsvRow& row, const FieldColumns& columns) : row_(row), columns_(columns) {}

  // The trimmed cell; none when the field has no column or the row is short.
  std::optional<std::string> cell(ImportField field) const {
    const auto column = columns_[static_cast<std::size_t>(field)];
    if (!column || *column >= row_.size()) return std::nullopt;
    return trimmed(row_[*column]);
  }
  std::optional<std::string> non_empty(ImportField field) const {
    auto text = cell(field);
    if (text && text->empty()) return std::nullopt;
    return text;
  }

 private:
  const CsvRow& row_;
  const FieldColumns& columns_;
};

ImportRow import_row(const RowReader& reader, std::string title, std::uint64_t number) {
  ImportRow row;
  row.title = std::move(title);
  row.description = reader.cell(ImportField::Description).value_or("");
  row.status = reader.non_empty(ImportField::Status);
  // The trimmed text is a temporary that import_priority views; it lives until the call returns,
  // and the result keeps nothing of it.
  row.priority = import_priority(reader.cell(ImportField::Priority));
  row.assignee = reader.non_empty(ImportField::Assignee);
  if (const auto labels = reader.cell(ImportField::Labels)) row.labels = split_labels(*labels);
  // The due date is passed on as the trimmed text of the cell; nothing here checks that it is a
  // date.
  row.due_date = reader.non_empty(ImportField::DueDate);
  if (const auto estimate = reader.cell(ImportField::Estimate)) row.estimate = read_estimate(*estimate);
  row.row = number;
  return row;
}

bool all_blank(const CsvRow& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return trim_white_space(c).empty(); });
}

}  // namespace

std::vector<CsvRow> parse_csv(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a character is taken as it is, line breaks and carriage returns included,
      // until a lone quote ends the stretch. A quote that is never closed takes in the rest of the
      // text.
      if (c != '"') {
        cell += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    switch (c) {
      // A quote switches the mode without ending the cell, so ab"c,d"e is the single cell
      // "abc,de".
      case '"': quoted = true; break;
      case ',': row.push_back(std::exchange(cell, {})); break;
      case '\n':
        // A blank line still yields a row, holding one empty cell. This keeps the row numbers
        // given by parse_import_table in step with the blank rows.
        row.push_back(std::exchange(cell, {}));
        rows.push_back(std::exchange(row, {}));
        break;
      case '\r': break;
      default: cell += c;
    }
  }
  // Adds a last row that has no line break after it. Text that ends in a line break leaves both
  // empty and gets no extra row, while a final "a," gives two cells, the second empty.
  if (!cell.empty() || !row.empty()) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

Priority import_priority(const std::optional<std::string_view>& cell) {
  if (!cell) return Priority::None;
  const auto word = to_lower(trim_white_space(*cell));
  for (const auto& entry : kPriorityWords) {
    // The shorter word lists are padded with empty strings, so without the check for an empty word
    // a blank cell would match the padding of the high entry.
    if (std::find(entry.words.begin(), entry.words.end(), word) != entry.words.end() && !word.empty()) {
      return entry.priority;
    }
  }
  return Priority::None;
}

ImportPreview parse_import_table(std::string_view text) {
  const auto table = parse_csv(text);
  ImportPreview preview;
  if (table.empty()) {
    preview.skipped.push_back({0, "The file is empty."});
    return preview;
  }
  std::vector<std::string> headers;
  for (const auto& cell : table.front()) headers.push_back(to_lower(trim_white_space(cell)));
  preview.source = detect_source(headers);
  const auto columns = choose_columns(headers);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // Compares by position, not by name, so a second column with an already chosen header is
    // listed as ignored.
    const bool read = std::find(columns.begin(), columns.end(), std::optional<std::size_t>(i)) != columns.end();
    if (!read && !headers[i].empty()) preview.ignored_columns.push_back(headers[i]);
  }
  DistinctTexts statuses, labels, people;
  for (std::size_t r = 1; r < table.size(); ++r) {
    // Numbers start at 1 with the header row, so the first data row is 2. They count parsed rows,
    // not lines of text: a quoted line break does not add one, and a blank row still uses up its
    // number.
    const std::uint64_t number = r + 1;
    if (all_blank(table[r])) continue;
    const RowReader reader(table[r], columns);
    auto title = reader.non_empty(ImportField::Title);
    if (!title) {
      preview.skipped.push_back({number, std::string(kNoTitleReason)});
      continue;
    }
    auto row = import_row(reader, std::move(*title), number);
    // Only rows that become tasks add to these lists, so a status found solely on skipped rows is
    // not offered.
    if (row.status) statuses.add(*row.status);
    for (const auto& label : row.labels) labels.add(label);
    if (row.assignee) people.add(*row.assignee);
    preview.tasks.push_back(std::move(row));
  }
  preview.statuses = statuses.take();
  preview.labels = labels.take();
  preview.people = people.take();
  return preview;
}

}  // namespace wenlo
