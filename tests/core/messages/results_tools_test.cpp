/*
 * Checks the answers about imports, search, notes, branches and AI clients by comparing their JSON
 * text with literals, so key order, enum words and explicit nulls are all pinned. Two conversions
 * are checked as well: a double to a whole estimate, and a CoreError to the code and message of a
 * command error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/messages/command_error.hpp"
#include "core/messages/results_tools.hpp"

namespace wenlo {
namespace {

// The dash is an escape in the source but stands as itself in the expected text, since the writer
// leaves non-ASCII characters unescaped. The top-level labels stay empty although the task has
// three: the writer gathers nothing from the rows.
TEST(ToolAnswers, ImportPreviewKeepsNullsAndOrder) {
  ImportPreview preview;
  preview.source = ImportSource::Jira;
  preview.tasks.push_back(ImportRow{"Fix login", "", std::nullopt, Priority::High, "ann", {"a", "b", "c"},
                                    "2024-05-01", 3, 2});
  preview.skipped.push_back(SkippedRow{3, "No title \u2014 there is nothing to call this task."});
  preview.statuses = {"To Do"};
  preview.ignored_columns = {"Sprint"};
  EXPECT_EQ(json::to_text(preview),
            R"({"source":"jira","tasks":[{"title":"Fix login","description":"","status":null,"priority":"high",)"
            R"("assignee":"ann","labels":["a","b","c"],"dueDate":"2024-05-01","estimate":3,"row":2}],)"
            R"("skipped":[{"row":3,"reason":"No title — there is nothing to call this task."}],)"
            R"("statuses":["To Do"],"labels":[],"people":[],"ignoredColumns":["Sprint"]})");
  EXPECT_EQ(json::to_text(ImportPreview{}),
            R"({"source":"unknown","tasks":[],"skipped":[],"statuses":[],"labels":[],"people":[],"ignoredColumns":[]})");
}

// Converting a double outside the int64 range is undefined behaviour in C++, so the range has to
// be tested before the cast. The edges are uneven: kMax has no exact double and rounds up to 2^63,
// which is already out of range, while -2^63 is exactly kMin and fits. Infinities are held at the
// ends like other large numbers; NaN has no nearest end and gives no estimate.
TEST(ToolAnswers, EstimateIsCutTowardZeroAndHeldInRange) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double number;
    std::optional<std::int64_t> estimate;
  };
  const Row rows[] = {
      {2.9, 2},
      {-2.9, -2},
      {-0.5, 0},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {9223372036854775808.0, kMax},
      {1e300, kMax},
      {inf, kMax},
      {-9223372036854775808.0, kMin},
      {-1e300, kMin},
      {-inf, kMin},
      {std::nan(""), std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(estimate_from_number(row.number), row.estimate) << row.number;
}

TEST(ToolAnswers, RecordsWithNullableFields) {
  struct Row {
    // Owns the text, because to_text returns a temporary that a pointer would outlive.
    std::string written;
    const char* expected;
  };
  // The records are filled by position, so swapping two neighbouring members of one type would
  // still compile and only show up here. A Timestamp is written in UTC, with half a second as
  // .500, whereas the times of branches and commits are plain text and keep their +02:00. The
  // config of McpSetup is a JSON string, not a nested object.
  const Row rows[] = {
      {json::to_text(SearchHit{"p", SearchKind::Project, "Roadmap", "…plan…", std::nullopt, 7}),
       R"({"id":"p","kind":"project","title":"Roadmap","snippet":"…plan…","parentId":null,"score":7})"},
      {json::to_text(SearchHit{"c", SearchKind::Comment, "Ann", "s", "i", -1}),
       R"({"id":"c","kind":"comment","title":"Ann","snippet":"s","parentId":"i","score":-1})"},
      {json::to_text(FolderReadme{}), R"({"name":null,"text":"","problem":null})"},
      {json::to_text(NoteAttachment{"n", "i", "/x/a.plm", "a", Timestamp::from_parts(1714557600, 500000000)}),
       R"({"id":"n","issueId":"i","path":"/x/a.plm","title":"a","attachedAt":"2024-05-01T10:00:00.500Z"})"},
      {json::to_text(BranchLink{"ENG-1", BranchInfo{"eng-1-fix", "2024-05-01T10:00:00+02:00", true, 2, 0, false}}),
       R"({"reference":"ENG-1","branch":{"name":"eng-1-fix","at":"2024-05-01T10:00:00+02:00","published":true,"ahead":2,"behind":0,"orphaned":false}})"},
      {json::to_text(ReferencedCommit{GitCommit{"abc", "ENG-1 fix", "Ann", "2024-05-01T10:00:00+02:00"}, {"ENG-1"}}),
       R"({"commit":{"hash":"abc","subject":"ENG-1 fix","author":"Ann","at":"2024-05-01T10:00:00+02:00"},"references":["ENG-1"]})"},
      {json::to_text(AiClient{"claude-code", "Claude Code", true, false, "/old/wenlo-mcp", std::nullopt, "/h/.claude.json",
                              "Claude Code", std::nullopt, {"checkFirst"}}),
       R"({"id":"claude-code","name":"Claude Code","installed":true,"connected":false,"staleCommand":"/old/wenlo-mcp",)"
       R"("unreadable":null,"configPath":"/h/.claude.json","restart":"Claude Code","instructionsPath":null,"habits":["checkFirst"]})"},
      {json::to_text(ClientChange{true, "Connected.", {}, std::nullopt, std::nullopt}),
       R"({"ok":true,"said":"Connected.","kept":[],"backup":null,"restart":null})"},
      {json::to_text(HabitOption{"h", "l", "e"}), R"({"id":"h","label":"l","explanation":"e"})"},
      {json::to_text(RepointedClient{"Codex", "/old", "Codex"}), R"({"name":"Codex","was":"/old","restart":"Codex"})"},
      {json::to_text(McpSetup{"/usr/bin/wenlo-mcp", false, "{}"}), R"({"path":"/usr/bin/wenlo-mcp","found":false,"config":"{}"})"},
      {json::to_text(McpSnippets{"c", "j", "t", "l"}), R"({"command":"c","json":"j","toml":"t","cli":"l"})"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.written, row.expected);
}

// Invalid and conflict messages pass through unchanged, while the other kinds reword theirs:
// not-found names the sort of thing but not its id, forbidden and the database and serialization
// errors gain a prefix, the database number 5 is dropped, and the JSON position is put into the
// sentence.
TEST(ToolAnswers, CommandErrorFromCoreError) {
  struct Row {
    CoreError error;
    const char* value;
  };
  const Row rows[] = {
      {not_found_error("task", "8d1e"), R"({"code":"not-found","message":"task not found"})"},
      {invalid_error("A task needs a title."), R"({"code":"invalid","message":"A task needs a title."})"},
      {conflict_error("Taken."), R"({"code":"conflict","message":"Taken."})"},
      {CoreError::forbidden("owners only"), R"({"code":"forbidden","message":"not permitted: owners only"})"},
      {CoreError::db(DbError{5, "database is locked"}),
       R"({"code":"database-error","message":"database error: database is locked"})"},
      {CoreError::serialization(JsonError{"missing field `id`", 1, 2}),
       R"({"code":"serialization-error","message":"serialization error: missing field `id` at line 1 column 2"})"},
  };
  for (const auto& row : rows) {
    // Built as a value: an object with exactly the two members.
    auto value = json::to_value(command_error(row.error));
    EXPECT_EQ(value.size(), 2u);
    EXPECT_EQ(json::write(value), row.value);
  }
  // None of the core errors above leads to this code, so its spelling is checked on a record built
  // by hand.
  EXPECT_EQ(json::to_text(CommandError{CommandErrorCode::SignedOut, "Sign in again."}),
            R"({"code":"signed-out","message":"Sign in again."})");
}

}  // namespace
}  // namespace wenlo
