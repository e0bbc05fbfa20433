/*
 * Checks the fixed words that stand for enum values, both through the plain parsers and through
 * JSON. The parser table turns each result back into its word or into the error text, so that one
 * row format serves six enum types. The JSON part reads the same input as text and as a value
 * tree, where only the text route can name a position.
 */
#include <gtest/gtest.h>

#include "core/json/read_helpers.hpp"
#include "core/json/text.hpp"
#include "core/model/enums.hpp"

namespace wenlo {
namespace {

// The text a parser gives: the word read back, or the Invalid message.
template <class E>
std::string parsed(Result<E> (*parse)(std::string_view), std::string_view text) {
  // E is deduced from the parser passed in. Turning the value back with word_of means a word
  // mapped to the wrong enumerator shows up as a different word.
  auto r = parse(text);
  // The prefix makes the error kind part of the comparison, so a right message under a wrong kind
  // still fails.
  if (!r) return (r.error().kind() == ErrorKind::Invalid ? "INVALID " : "OTHER ") + r.error().display();
  return std::string(json::word_of(*r));
}

TEST(EnumParsers, ExactWordsOnly) {
  struct Case {
    std::string (*run)(std::string_view);
    const char* input;
    const char* expected;
  };
  // The parsers return different Result types and can't share a function pointer type. These
  // lambdas capture nothing, so each converts to the pointer in Case.
  auto state = [](std::string_view t) { return parsed(parse_state_kind, t); };
  auto priority = [](std::string_view t) { return parsed(parse_priority, t); };
  auto status = [](std::string_view t) { return parsed(parse_project_status, t); };
  auto relation = [](std::string_view t) { return parsed(parse_relation_kind, t); };
  auto sticky = [](std::string_view t) { return parsed(parse_sticky_kind, t); };
  auto cadence = [](std::string_view t) { return parsed(parse_cadence, t); };
  // Matching is exact: no change of case, no trimming, no numbers. "high " keeps its blank in the
  // message, which is why two blanks follow the word there.
  const Case cases[] = {
      {state, "canceled", "canceled"},
      {state, "backlog", "backlog"},
      {state, "cancelled", "INVALID cancelled is not a valid StateKind"},
      {priority, "urgent", "urgent"},
      {priority, "none", "none"},
      {priority, "Urgent", "INVALID Urgent is not a valid Priority"},
      {priority, "high ", "INVALID high  is not a valid Priority"},
      {priority, "3", "INVALID 3 is not a valid Priority"},
      {status, "inProgress", "inProgress"},
      {status, "in_progress", "INVALID in_progress is not a valid ProjectStatus"},
      {relation, "duplicates", "duplicates"},
      {relation, "relate", "INVALID relate is not a valid RelationKind"},
      {sticky, "issueRef", "issueRef"},
      {sticky, "issueref", "INVALID issueref is not a valid StickyKind"},
      {cadence, "monthly", "monthly"},
      {cadence, "", "INVALID  is not a valid Cadence"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(c.input), c.expected) << c.input;
}

// Comparisons such as "priority at least high" need the enumerators to rise in rank. Counting from
// none as 0, medium is 2, so reordering the enum would change what those comparisons mean.
TEST(EnumParsers, GiveTheValueInDeclarationOrder) {
  EXPECT_EQ(parse_priority("urgent").value(), Priority::Urgent);
  EXPECT_EQ(parse_project_status("inProgress").value(), ProjectStatus::InProgress);
  EXPECT_EQ(static_cast<int>(parse_priority("medium").value()), 2);
  // "At least low" holds for every priority but none.
  for (auto p : {Priority::None, Priority::Low, Priority::Medium, Priority::High, Priority::Urgent})
    EXPECT_EQ(p >= Priority::Low, p != Priority::None);
  // Canceled counts as finished just as Completed does.
  EXPECT_TRUE(is_finished(StateKind::Completed));
  EXPECT_TRUE(is_finished(StateKind::Canceled));
  EXPECT_FALSE(is_finished(StateKind::Started));
}

TEST(EnumJson, WordsAndReading) {
  EXPECT_EQ(json::to_text(ProjectStatus::InProgress), R"("inProgress")");
  EXPECT_EQ(json::to_text(StickyKind::IssueRef), R"("issueRef")");
  EXPECT_EQ(json::to_text(StateKind::Canceled), R"("canceled")");
  struct Case {
    const char* input;
    const char* from_text;
    const char* from_value;
  };
  // Besides the plain word, an object with the word as its key and null as its value is read.
  // Writing always gives the plain word. The column in an error is the end of the word with its
  // quotes: "Medium" takes 8 characters, hence column 8.
  const Case cases[] = {
      {R"("medium")", R"("medium")", R"("medium")"},
      {R"({"medium":null})", R"("medium")", R"("medium")"},
      {R"("Medium")",
       "ERR unknown variant `Medium`, expected one of `none`, `low`, `medium`, `high`, `urgent` at line 1 column 8",
       "ERR unknown variant `Medium`, expected one of `none`, `low`, `medium`, `high`, `urgent`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sample::via_text<Priority>(c.input), c.from_text);
    EXPECT_EQ(sample::via_value<Priority>(c.input), c.from_value);
  }
  EXPECT_EQ(sample::via_text<ProjectStatus>(R"("done")"),
            "ERR unknown variant `done`, expected one of `backlog`, `planned`, `inProgress`, `paused`, `completed`, "
            "`canceled` at line 1 column 6");
}

}  // namespace
}  // namespace wenlo
