#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/messages/args.hpp"
#include "core/messages/results_tools.hpp"
#include "core/store/import.hpp"
#include "core/store/stored_time.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo {
namespace {

ImportRow row(const std::string& title, std::vector<std::string> labels = {},
              std::optional<std::string> status = std::nullopt) {
  ImportRow r;
  r.title = title;
  r.description = "From the file";
  r.labels = std::move(labels);
  r.status = std::move(status);
  return r;
}

class ImportTest : public test::TaskFixture {
 protected:
  Result<std::uint64_t> apply(const ImportPreview& preview, const std::map<std::string, std::string>& statuses = {}) {
    return store().apply_import(kWorkspace, kTeam, kAna, preview, statuses);
  }
  // "<number> <title> <column>" of every task, in board order within each column.
  std::vector<std::string> tasks() {
    return texts("SELECT number || ' ' || title || ' ' || state_id FROM issues ORDER BY state_id, position");
  }
  std::vector<std::string> tag_names(const std::string& title) {
    return texts("SELECT l.name FROM issue_labels il JOIN labels l ON l.id = il.label_id JOIN issues i ON "
                 "i.id = il.issue_id WHERE i.title = '" + title + "' ORDER BY l.name");
  }
};

TEST_F(ImportTest, NoRowsFilesNothingAndMakesNoTag) {
  ImportPreview preview;
  preview.labels = {"Bug"};
  EXPECT_EQ(apply(preview).value(), 0u);
  EXPECT_EQ(query_integer("SELECT count(*) FROM labels"), 0);
}

TEST_F(ImportTest, TagsDifferingOnlyInCaseAreOneTagAndAStoredOneIsReused) {
  ASSERT_TRUE(store().create_label(kWorkspace, "Bug", "#f00"));
  ImportPreview preview;
  preview.labels = {"bug", "FEATURE", "BUG", "Feature", "feature"};
  preview.tasks = {row("One", {"BUG", "feature", "unknown"}), row("Two", {"Feature"}), row("Three")};
  ASSERT_EQ(apply(preview).value(), 3u);
  EXPECT_EQ(texts("SELECT name || ' ' || color FROM labels ORDER BY name"),
            (std::vector<std::string>{"Bug #f00", "FEATURE #8b8b8b"}));
  EXPECT_EQ(tag_names("One"), (std::vector<std::string>{"Bug", "FEATURE"}));
  EXPECT_EQ(tag_names("Two"), std::vector<std::string>{"FEATURE"});
  EXPECT_TRUE(tag_names("Three").empty());
}

TEST_F(ImportTest, RowsGoToTheirMappedColumnElseTheFirstUnstartedInFileOrder) {
  // A second unstarted column after the first: the first in board order is the default.
  exec("INSERT INTO workflow_states (id, team_id, name, kind, color, position) "
       "VALUES ('s-later', 't1', 'Later', 'unstarted', '#888', 'a9')");
  ImportPreview preview;
  for (int i = 1; i <= 10; ++i) preview.tasks.push_back(row("Row" + std::to_string(i)));
  preview.tasks[2].status = "In Progress";
  preview.tasks[3].status = "in progress";  // statuses match exactly
  preview.tasks[4].status = "Done";
  ASSERT_EQ(apply(preview, {{"In Progress", kDoing}, {"Done", kDone}}).value(), 10u);
  EXPECT_EQ(tasks(), (std::vector<std::string>{"3 Row3 s-doing", "5 Row5 s-done", "1 Row1 s-todo", "2 Row2 s-todo",
                                               "4 Row4 s-todo", "6 Row6 s-todo", "7 Row7 s-todo", "8 Row8 s-todo",
                                               "9 Row9 s-todo", "10 Row10 s-todo"}));
}

TEST_F(ImportTest, FailuresKeepWhatWasMadeBeforeThem) {
  ImportPreview preview;
  preview.labels = {"Bug"};
  preview.tasks = {row("Kept"), row("   "), row("Never")};
  auto r = apply(preview);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "A task needs a title.");
  EXPECT_EQ(texts("SELECT title FROM issues"), std::vector<std::string>{"Kept"});

  preview.tasks = {row("Lost", {}, "Gone")};
  r = apply(preview, {{"Gone", "s-missing"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE title = 'Lost'"), 0);

  exec("UPDATE workflow_states SET kind = 'backlog' WHERE id = 's-todo'");
  preview.labels = {"bug", "Fresh"};
  preview.tasks = {row("Nowhere")};
  r = apply(preview);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(r.error().message(), "This team has no columns to import into.");
  // The tags were made before the columns were looked at.
  EXPECT_EQ(texts("SELECT name FROM labels ORDER BY name"), (std::vector<std::string>{"Bug", "Fresh"}));
}

TEST_F(ImportTest, ARowsTagsReplaceThoseARulePutOnAndNoTagsKeepThem) {
  auto urgent = store().create_label(kWorkspace, "Triage", "#111").value();
  ASSERT_TRUE(store().create_automation(
      NewAutomationArgs{kTeam, "tag new work", trigger::Created{}, {}, {action::AddLabel{urgent.id}}}));
  ImportPreview preview;
  preview.labels = {"Bug"};
  preview.tasks = {row("Tagged", {"bug"}), row("Bare")};
  ASSERT_EQ(apply(preview).value(), 2u);
  EXPECT_EQ(tag_names("Tagged"), std::vector<std::string>{"Bug"});
  EXPECT_EQ(tag_names("Bare"), std::vector<std::string>{"Triage"});
}

TEST(ImportDueDate, ReadsDayFirstThenMonthFirstAndInstantsWithOffsets) {
  struct Case {
    const char* cell;
    const char* want;  // RFC 3339 in UTC, or nullptr for no date
  };
  const Case cases[] = {
      {"03/04/2025", "2025-04-03T12:00:00Z"},
      {"12/25/2025", "2025-12-25T12:00:00Z"},  // no 25th month: month first
      {"3/4/2025", "2025-04-03T12:00:00Z"},
      {" 2025-04-03 ", "2025-04-03T12:00:00Z"},
      {"2025-04-03T09:30:00+02:00", "2025-04-03T07:30:00Z"},
      {"2025-04-03t09:30:00Z", "2025-04-03T09:30:00Z"},
      {"2025-04-03 09:30:00-01:00", "2025-04-03T10:30:00Z"},
      {"3 Apr 2025", "2025-04-03T12:00:00Z"},
      {"3 april 2025", "2025-04-03T12:00:00Z"},
      {"Apr 3, 2025", "2025-04-03T12:00:00Z"},
      {"September 30, 2025", "2025-09-30T12:00:00Z"},
      {"31/02/2025", nullptr},
      {"13/13/2025", nullptr},
      {"next week", nullptr},
      {"2025-04-03 extra", nullptr},
      {"   ", nullptr},
  };
  for (const Case& c : cases) {
    auto t = read_import_due_date(c.cell);
    if (!c.want) {
      EXPECT_FALSE(t) << c.cell << " read as " << t->to_text();
      continue;
    }
    ASSERT_TRUE(t) << c.cell;
    EXPECT_EQ(t->to_text(), c.want) << c.cell;
  }
}

}  // namespace
}  // namespace wenlo
