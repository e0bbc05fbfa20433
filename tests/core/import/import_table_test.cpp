/*
 * Checks the path from the text of a tracker's CSV export to a preview of the tasks it would
 * create. parse_csv splits the text into rows, the header row decides which tracker it came from
 * and which column fills which field, and each later row becomes a task, is reported as skipped
 * or, when blank, is passed over. Small literals cover single rules, and the fixture files cover a
 * whole export from each tracker.
 */
#include "core/import/import_table.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace wenlo {
namespace {

// Binary mode keeps carriage returns and the byte-order mark as they are in the file. A file that
// cannot be opened gives empty text, which then fails the caller's check on the number of tasks.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(WENLO_TEST_DATA) + "/../fixtures/import/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ParseCsv, QuotesLineBreaksAndCarriageReturns) {
  struct Case {
    std::string text;
    std::vector<CsvRow> rows;
  };
  // A quote inside a cell also opens a quoted part, so ab"c,d"e is the single cell abc,de. A blank
  // line is a row with one empty cell, but a final line break adds no row. Outside quotes carriage
  // returns are dropped, so a text of nothing else has no rows.
  const Case cases[] = {
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"\"x, \"\"y\"\"\nz\",w", {{"x, \"y\"\nz", "w"}}},
      {"ab\"c,d\"e", {{"abc,de"}}},
      {"a\n\nb\n", {{"a"}, {""}, {"b"}}},
      {"\"open, never\nclosed", {{"open, never\nclosed"}}},
      {"\"end\"", {{"end"}}},
      {"\xEF\xBB\xBFtitle,x", {{"title", "x"}}},
      {"", {}},
      {"\r\r", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_csv(c.text), c.rows) << c.text;
}

TEST(ImportPriority, ReadsTheTrackersWords) {
  struct Case {
    std::optional<std::string_view> cell;
    Priority priority;
  };
  // Unknown words such as "whenever" become Low, while an empty or missing cell and the number 5
  // become None. Spaces around a word do not matter.
  const Case cases[] = {{"P1", Priority::High},      {" High ", Priority::High},   {"critical", Priority::Urgent},
                        {"2", Priority::High},       {"whenever", Priority::Low},  {"Normal", Priority::Medium},
                        {"none", Priority::None},    {"5", Priority::None},        {"", Priority::None},
                        {std::nullopt, Priority::None}};
  for (const auto& c : cases) EXPECT_EQ(import_priority(c.cell), c.priority) << c.cell.value_or("(none)");
}

TEST(ParseImportTable, DetectsTheTrackerFromItsHeaders) {
  struct Case {
    std::string header;
    ImportSource source;
  };
  // Headers are compared without regard to case or surrounding spaces. "Name,State" fits no
  // tracker by itself; adding "Sequence ID" makes it Plane.
  const Case cases[] = {
      {" Summary , STATUS,Priority, Issue key", ImportSource::Jira},
      {"Task ID,Name,Section/Column", ImportSource::Asana},
      {"ID,Title,Team,Status", ImportSource::Linear},
      {"Name,State", ImportSource::Unknown},
      {"Sequence ID,Name,State", ImportSource::Plane},
      {"Title,State Name", ImportSource::Plane},
      {"", ImportSource::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_import_table(c.header + "\n").source, c.source) << c.header;
}

TEST(ParseImportTable, ReadsCellsOfEveryField) {
  // The header is row 1, so "One" is row 2, the blank row 3 and "Two" row 4. The last header cell
  // is empty, and its column is not listed among the ignored ones.
  const auto preview = parse_import_table(
      "Title,Name,Labels,Estimate,Due,Assignee,Status,\n"
      "One,n1,\"bug; ui,, Bug\",2.9,2024-03-04,Ana,Todo,x\n"
      " , ,  \n"
      "Two,n2,,-1.5,,,Todo\n"
      ",n3\n"
      "Three,n4,,1e2\n"
      "Four,n5,,three\n"
      "Five,n6,,nan\n");
  // "Title" already supplies the title, so "Name" is left over and reported in lower case.
  EXPECT_EQ(preview.ignored_columns, std::vector<std::string>{"name"});
  ASSERT_EQ(preview.tasks.size(), 5u);
  const auto& one = preview.tasks[0];
  // Commas and semicolons both separate labels and empty parts are dropped. Case is kept, so "bug"
  // and "Bug" are two labels.
  EXPECT_EQ(one.labels, (std::vector<std::string>{"bug", "ui", "Bug"}));
  EXPECT_EQ(one.estimate, 2);
  EXPECT_EQ(one.due_date, "2024-03-04");
  EXPECT_EQ(one.assignee, "Ana");
  EXPECT_EQ(one.row, 2u);
  EXPECT_EQ(preview.tasks[1].row, 4u);  // the blank row keeps its number
  // Estimates are cut towards zero, so 2.9 gives 2 and -1.5 gives -1. Exponents are read, a word
  // gives no estimate, and "nan" gives 0.
  EXPECT_EQ(preview.tasks[1].estimate, -1);
  EXPECT_EQ(preview.tasks[1].assignee, std::nullopt);
  EXPECT_EQ(preview.tasks[2].estimate, 100);
  EXPECT_EQ(preview.tasks[3].estimate, std::nullopt);
  EXPECT_EQ(preview.tasks[4].estimate, 0);
  ASSERT_EQ(preview.skipped.size(), 1u);
  // Row 5 has a name cell but no title, so it is reported; the blank row 3 is dropped without a
  // report.
  EXPECT_EQ(preview.skipped[0].row, 5u);
  EXPECT_EQ(preview.skipped[0].reason, "No title — there is nothing to call this task.");
  EXPECT_EQ(preview.statuses, std::vector<std::string>{"Todo"});
  EXPECT_EQ(preview.labels, (std::vector<std::string>{"bug", "ui", "Bug"}));
  EXPECT_EQ(preview.people, std::vector<std::string>{"Ana"});

  const auto empty = parse_import_table("");
  ASSERT_EQ(empty.skipped.size(), 1u);
  // Row 0 stands for the file as a whole, since no row can be named.
  EXPECT_EQ(empty.skipped[0].row, 0u);
  EXPECT_EQ(empty.skipped[0].reason, "The file is empty.");
  const auto header_only = parse_import_table("Title\n");
  EXPECT_TRUE(header_only.tasks.empty());
  EXPECT_TRUE(header_only.skipped.empty());
}

TEST(ParseImportTable, ReadsTheTrackersExportFiles) {
  // Jira: byte-order mark, CRLF, quoted commas, doubled quotes and line breaks, a short row.
  const auto jira = parse_import_table(fixture("jira.csv"));
  EXPECT_EQ(jira.source, ImportSource::Jira);
  ASSERT_EQ(jira.tasks.size(), 3u);
  EXPECT_EQ(jira.tasks[0].title, "Login fails on Safari");
  // Inside quotes a carriage return is kept like any character.
  EXPECT_EQ(jira.tasks[0].description, "Steps:\r\n1. open \"login\"\r\n2. fail");
  EXPECT_EQ(jira.tasks[0].labels, (std::vector<std::string>{"bug", "ui"}));
  EXPECT_EQ(jira.tasks[0].priority, Priority::High);
  EXPECT_EQ(jira.tasks[0].estimate, 3);
  EXPECT_EQ(jira.tasks[1].title, "Café menu — übersetzen");
  EXPECT_EQ(jira.tasks[1].row, 3u);  // the quoted line breaks belong to record 2
  EXPECT_EQ(jira.tasks[2].title, "Short row");
  // Cells missing at the end of a short row read as absent, and the row is still a task.
  EXPECT_EQ(jira.tasks[2].status, std::nullopt);
  ASSERT_EQ(jira.skipped.size(), 1u);
  EXPECT_EQ(jira.skipped[0].row, 4u);
  EXPECT_EQ(jira.ignored_columns, std::vector<std::string>{"issue key"});

  const auto linear = parse_import_table(fixture("linear.csv"));
  EXPECT_EQ(linear.source, ImportSource::Linear);
  ASSERT_EQ(linear.tasks.size(), 2u);
  EXPECT_EQ(linear.tasks[0].description, "Badge shows, then hides");
  EXPECT_EQ(linear.tasks[0].priority, Priority::Urgent);
  EXPECT_EQ(linear.tasks[0].labels, (std::vector<std::string>{"Bug", "Sync"}));
  EXPECT_EQ(linear.statuses, (std::vector<std::string>{"Todo", "Backlog"}));
  EXPECT_EQ(linear.ignored_columns, (std::vector<std::string>{"id", "team"}));

  const auto asana = parse_import_table(fixture("asana.csv"));
  EXPECT_EQ(asana.source, ImportSource::Asana);
  ASSERT_EQ(asana.tasks.size(), 1u);
  EXPECT_EQ(asana.tasks[0].title, "Plan the launch");
  EXPECT_EQ(asana.tasks[0].description, "Talk to \"marketing\"");
  EXPECT_EQ(asana.tasks[0].assignee, "Ben");
  EXPECT_EQ(asana.tasks[0].labels, std::vector<std::string>{"launch"});
  ASSERT_EQ(asana.skipped.size(), 1u);
  EXPECT_EQ(asana.skipped[0].row, 3u);

  // Plane: non-ASCII titles; an unterminated quote runs to the end of the text.
  const auto plane = parse_import_table(fixture("plane.csv"));
  EXPECT_EQ(plane.source, ImportSource::Plane);
  ASSERT_EQ(plane.tasks.size(), 2u);
  EXPECT_EQ(plane.tasks[0].title, "日本語のタスク");
  EXPECT_EQ(plane.tasks[0].priority, Priority::Low);
  // The open quote takes in the line break, the comma and the next line, so they end up in the
  // title and no cell is left for the status.
  EXPECT_EQ(plane.tasks[1].title, "Unterminated, runs to the end\nInProgress,medium");
  EXPECT_EQ(plane.tasks[1].status, std::nullopt);
}

}  // namespace
}  // namespace wenlo
