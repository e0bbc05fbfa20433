// Reading and filing an export, and searching while it is filed.
#include <future>

#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

class ImportSearchCommandsTest : public test::HostFixture {
 protected:
  void SetUp() override {
    start(all_commands());
    // The rows go in through a second handle on the file that start has just opened, so the host
    // needs no restart to see them.
    seed_workspace();
  }
};

TEST_F(ImportSearchCommandsTest, ReadImportAnswersThePreviewWithoutAJob) {
  const auto before = nudges();
  // The text opens with a byte order mark, yet its first column must still be read as Title. Rows
  // count from the header as row 1, so "One" is row 2 and the untitled line is row 3; that skipped
  // line's "x" must not show up among the statuses.
  const auto a = call("read_import", R"({"text":"\ufeffTitle,Status\r\nOne,Todo\r\n,x\r\n"})");
  EXPECT_EQ(a.text,
            R"({"source":"unknown","tasks":[{"title":"One","description":"","status":"Todo","priority":"none",)"
            R"("assignee":null,"labels":[],"dueDate":null,"estimate":null,"row":2}],"skipped":[{"row":3,)"
            R"("reason":"No title — there is nothing to call this task."}],"statuses":["Todo"],"labels":[],)"
            R"("people":[],"ignoredColumns":[]})");
  EXPECT_EQ(nudges(), before);
}

// Past 20 MiB an export is refused before it is parsed or filed.
TEST_F(ImportSearchCommandsTest, AnExportOverTwentyMebibytesIsRefused) {
  // The doubled backslash leaves a JSON escape that is read as one newline, so the decoded text is
  // 20 MiB plus the six bytes of the header line.
  const std::string big = "Title\\n" + std::string(20 * 1024 * 1024, 'x');
  const std::string refused = R"({"code":"invalid","message":"That file is too big to bring in. Export fewer rows, or split it."})";
  const auto tasks = query_integer("SELECT count(*) FROM issues");
  EXPECT_EQ(call("read_import", R"({"text":")" + big + "\"}").text, refused);
  EXPECT_EQ(call("apply_import", R"({"args":{"workspaceId":"w1","teamId":"t1","text":")" + big + R"(","statusMap":{}}})").text,
            refused);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), tasks);
}

TEST_F(ImportSearchCommandsTest, SearchAnswersWhileAnImportIsFiled) {
  std::string csv = "Title,Description\\n";
  for (int i = 0; i < 500; ++i) csv += "Imported row " + std::to_string(i) + ",needle text\\n";
  const std::string apply_args = R"({"args":{"workspaceId":"w1","teamId":"t1","text":")" + csv + R"(","statusMap":{}}})";
  // The lambda borrows apply_args and the fixture, so both must outlive the import; get() below
  // waits for it.
  auto filing = std::async(std::launch::async, [&] { return host_->call("apply_import", apply_args); });
  // The search may run before, during or after the filing, so only its success is checked, not
  // what it finds.
  const auto found = call("search", R"({"workspaceId":"w1","query":"needle","limit":3})");
  EXPECT_TRUE(found.ok()) << found.text;
  const auto filed = filing.get();
  ASSERT_TRUE(filed);
  EXPECT_EQ(filed->text, "500");
  // The seeded team has no tasks, so rows 0 to 499 take the numbers 1 to 500 and the last is
  // ENG-500.
  const auto after = call("search", R"({"workspaceId":"w1","query":"eng-500 needle"})");
  EXPECT_NE(after.text.find(R"("title":"ENG-500 Imported row 499")"), std::string::npos) << after.text;
}

}  // namespace
}  // namespace wenlo::commands
