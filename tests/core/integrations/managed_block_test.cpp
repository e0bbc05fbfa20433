// The managed block: where it goes, what removing it leaves, which markers
// stop an edit, and which file each client reads.
#include <gtest/gtest.h>

#include "core/integrations/managed_block.hpp"
#include "core/integrations/home_fixture.hpp"

namespace wenlo::integrations {
namespace {

// The result is dereferenced unchecked, so callers must pass at least one habit: for an empty list
// managed_block_text gives no value.
std::string block_of(std::vector<Habit> habits) { return *managed_block_text(habits); }

TEST(ManagedBlock, TextHoldsRulesInTableOrderOnce) {
  // BranchNames comes first and twice here, yet the text must equal that of the sorted list
  // without the repeat, so neither the caller's order nor duplicates reach the file.
  auto a = block_of({Habit::BranchNames, Habit::CheckFirst, Habit::BranchNames});
  EXPECT_EQ(a, block_of({Habit::CheckFirst, Habit::BranchNames}));
  EXPECT_TRUE(a.starts_with("<!-- wenlo:begin -->\n## Wenlo\n\nWenlo is this person's task tracker"));
  EXPECT_TRUE(a.ends_with("\n\nThese lines are managed by Wenlo. Edit them there rather than here.\n<!-- wenlo:end -->"));
  EXPECT_LT(a.find("workspace_overview"), a.find("branch_for_task"));
  EXPECT_FALSE(managed_block_text({}));
}

TEST(ManagedBlock, UpsertAndRemove) {
  const std::string one = block_of({Habit::CheckFirst});
  const std::string two = block_of({Habit::CheckFirst, Habit::FileFindings});
  // An empty `before` stands for a file that does not exist, and an empty `habits` asks for the
  // block to be removed.
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::vector<Habit> habits;
    std::string after;
  };
  // Removal takes the block and one line break after it. In the middle case two breaks stand
  // before the block and two after, and three remain; the four breaks between b and c, away from
  // the seam, are untouched.
  const Case cases[] = {
      {"no file", std::nullopt, {Habit::CheckFirst}, one + "\n"},
      {"blank file", " \n\n", {Habit::CheckFirst}, one + "\n"},
      {"no final break", "# Notes", {Habit::CheckFirst}, "# Notes\n\n" + one + "\n"},
      {"final break", "# Notes\n", {Habit::CheckFirst}, "# Notes\n\n" + one + "\n"},
      {"replaced in place", "a\n\n" + one + "\n\nb\n", {Habit::CheckFirst, Habit::FileFindings}, "a\n\n" + two + "\n\nb\n"},
      {"removed, seam collapsed only", "a\n\n\n\nb\n\n" + one + "\n", {}, "a\n\n\n\nb\n\n"},
      {"removed from the middle", "a\n\n" + one + "\n\nb\n\n\n\nc", {}, "a\n\n\nb\n\n\n\nc"},
      {"only the block", one + "\n", {}, ""},
      {"nothing to remove", "a\n\n\n\nb", {}, "a\n\n\n\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(upsert_managed_block(c.before, c.habits), c.after);
  }
}

TEST(ManagedBlock, HabitsReadBackAndHandEditsDropOut) {
  // The habits are recovered by matching the block's text, not from a stored list. Putting FILE
  // over the four letters of "file" breaks the match for FileFindings alone, so OfferToClose is
  // still found.
  std::string text = "x\n\n" + block_of({Habit::OfferToClose, Habit::FileFindings}) + "\n";
  EXPECT_EQ(habits_in_file(text), (std::vector<Habit>{Habit::OfferToClose, Habit::FileFindings}));
  auto edited = text;
  edited.replace(edited.find("file it with"), 4, "FILE");
  EXPECT_EQ(habits_in_file(edited), (std::vector<Habit>{Habit::OfferToClose}));
  EXPECT_TRUE(habits_in_file("no block").empty());
}

TEST(ManagedBlock, StrayMarkers) {
  const std::string one = block_of({Habit::CheckFirst});
  EXPECT_FALSE(has_stray_markers("plain"));
  EXPECT_FALSE(has_stray_markers("a\n" + one));
  // A complete begin and end pair is accepted above. A begin without an end, an end before its
  // begin, and a second begin ahead of a whole block each count as stray.
  EXPECT_TRUE(has_stray_markers("a\n<!-- wenlo:begin -->\nmine\n"));
  EXPECT_TRUE(has_stray_markers("<!-- wenlo:end -->\n<!-- wenlo:begin -->\n"));
  EXPECT_TRUE(has_stray_markers("<!-- wenlo:begin -->\nmine\n" + one));
}

TEST(ManagedBlock, ParseHabitIdsIsExact) {
  // Matching is case-sensitive, so "checkfirst" is dropped like the unknown "nope", without an
  // error. The accepted ids come back in the order given.
  std::vector<std::string> ids = {"fileFindings", "checkfirst", "checkFirst", "nope"};
  EXPECT_EQ(parse_habit_ids(ids), (std::vector<Habit>{Habit::FileFindings, Habit::CheckFirst}));
  auto options = habit_option_list(all_habits());
  // The size is asserted first because the next lines index into the list, and index 3 also pins
  // the table order.
  ASSERT_EQ(options.size(), 5u);
  EXPECT_EQ(options[3].id, "branchNames");
  EXPECT_EQ(options[3].label, "Use Wenlo's branch names");
}

class InstructionsPath : public test::HomeFixture {};

TEST_F(InstructionsPath, GeminiNamesOnlyPlainFiles) {
  // The first dereference takes the lookup's result and the second follows it to the client, so
  // the id must be a known one.
  const auto& gemini = **find_ai_client("gemini-cli");
  struct Case {
    std::string settings;
    std::string file;
  };
  // The name may come from context.fileName or the flat contextFileName. A list under context
  // gives the default even when the flat key holds a usable name. Names with a slash, and "..",
  // also give the default, which keeps the path directly inside .gemini.
  const Case cases[] = {
      {R"({"context":{"fileName":"AGENTS.md"}})", ".gemini/AGENTS.md"},
      {R"({"contextFileName":"RULES.md"})", ".gemini/RULES.md"},
      {R"({"context":{"fileName":["A.md"]},"contextFileName":"RULES.md"})", ".gemini/GEMINI.md"},
      {R"({"context":{"fileName":"../.bashrc"}})", ".gemini/GEMINI.md"},
      {R"({"contextFileName":".."})", ".gemini/GEMINI.md"},
      {R"({"contextFileName":"a/b.md"})", ".gemini/GEMINI.md"},
      {"not json", ".gemini/GEMINI.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    // The expected path changes from round to round, so the settings must be read on each call and
    // not remembered from an earlier one.
    put(".gemini/settings.json", c.settings);
    EXPECT_EQ(instructions_file_path(place(), gemini), home() / c.file);
  }
}

TEST_F(InstructionsPath, CodexOverrideAndClaudeDesktop) {
  const auto& codex = **find_ai_client("codex");
  // This check has to run before the override is put in place, since that file's mere presence
  // changes the answer. The test puts no AGENTS.md there, so a path is returned without one.
  EXPECT_EQ(instructions_file_path(place(), codex), home() / ".codex/AGENTS.md");
  put(".codex/AGENTS.override.md", "x");
  EXPECT_EQ(instructions_file_path(place(), codex), home() / ".codex/AGENTS.override.md");
  EXPECT_FALSE(instructions_file_path(place(), **find_ai_client("claude-desktop")));
}

}  // namespace
}  // namespace wenlo::integrations
