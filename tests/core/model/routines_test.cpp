/*
 * Runs the small model routines on hand-worked inputs, mostly one loop per table with the input or
 * a label printed on failure. Text routines come first, then list and lookup routines, then the
 * token scan and the habit search. Each test builds its own data, so their order does not matter.
 * The Habit enum and its JSON words are declared ahead of the tests because the habit lookups are
 * templates over an enum that the caller supplies.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <unordered_map>

#include "core/json/value_tree.hpp"
#include "core/model/routines.hpp"
#include "core/model/sync.hpp"

namespace routines_test {
// The assistant habits as their owner declares them: words are the names.
enum class Habit : std::uint8_t { CheckFirst, OfferToClose, SuggestStatus, BranchNames, FileFindings };
}  // namespace routines_test

// The words stand in the enumerators' order. The Habits test relies on that pairing:
// "suggestStatus", the third word, has to give SuggestStatus, the third enumerator.
WENLO_JSON_ENUM(routines_test::Habit, "Habit", "checkFirst", "offerToClose", "suggestStatus", "branchNames",
                "fileFindings")

namespace wenlo {
namespace {

using Texts = std::vector<std::string>;

TEST(TextRoutines, SplitAndTrim) {
  struct Case {
    const char* cell;
    Texts pieces;
  };
  // Commas and semicolons both split, pieces are trimmed, and empty ones are dropped: "a, b;;c ,"
  // breaks into "a", " b", "", "c " and "", which leaves a, b and c. A cell of nothing but
  // separators and blanks gives an empty list, not a list holding one empty text.
  const Case cases[] = {
      {"a, b;;c ,", {"a", "b", "c"}},
      {" ,; ;\t", {}},
      {"", {}},
      {"one", {"one"}},
      {"\xC2\xA0x y\xE3\x80\x80;z", {"x y", "z"}},  // no-break and ideographic spaces trim too
  };
  for (const auto& c : cases) EXPECT_EQ(split_list_cell(c.cell), c.pieces) << c.cell;

  // Unlike the cell splitter, this keeps an empty text in its place, so results still line up with
  // the input by position.
  EXPECT_EQ(trimmed_texts({" Title ", "\xE3\x80\x80State", "", "a b"}), (Texts{"Title", "State", "", "a b"}));
}

TEST(TextRoutines, DigitsReferencesAndFiltering) {
  struct Case {
    const char* text;
    const char* digits;
  };
  // The result is text, so leading zeros stay. The last input opens with an Arabic-Indic three,
  // which does not count as a digit here, so the 4 behind it is not leading either. Its literal is
  // broken before the 4 because a hex escape swallows all hex digits that follow it.
  const Case cases[] = {{"142abc", "142"},
                        {"x1", ""},
                        {"", ""},
                        {"007", "007"},
                        {"\xD9\xA3"
                         "4",
                         ""}};
  for (const auto& c : cases) EXPECT_EQ(leading_digits(c.text), c.digits) << c.text;

  EXPECT_EQ(reference_texts({{"ENG", 142}, {"OPS", 7}}), (Texts{"ENG-142", "OPS-7"}));
  // The exact name goes wherever it occurs, while another case or a trailing space makes a
  // different name. The rest keep their order.
  EXPECT_EQ(other_server_names({"wenlo", "Wenlo", "git", "wenlo", "wenlo "}), (Texts{"Wenlo", "git", "wenlo "}));
  EXPECT_EQ(without_text({"a", "b", "a", "A"}, "a"), (Texts{"b", "A"}));
}

TEST(ListRoutines, NumberedPlaceholders) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t first;
    std::int64_t last;
    Texts expected;
  };
  // Both ends are included, and a first above last gives nothing. The final row ends at the
  // largest int64, where a loop that steps its counter beyond last would overflow.
  const Case cases[] = {
      {1, 3, {"?1", "?2", "?3"}},
      {5, 5, {"?5"}},
      {4, 3, {}},
      {-1, 0, {"?-1", "?0"}},
      {kMax - 1, kMax, {"?9223372036854775806", "?9223372036854775807"}},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_placeholders(c.first, c.last), c.expected) << c.first;
}

WorkflowState column(const char* id, StateKind kind) { return WorkflowState{id, "t1", id, kind, "#000000", "a0", ""}; }

TEST(ListRoutines, Columns) {
  const std::vector<WorkflowState> defaults = {
      column("backlog", StateKind::Backlog),   column("todo", StateKind::Unstarted),
      column("doing", StateKind::Started),     column("done", StateKind::Completed),
      column("canceled", StateKind::Canceled),
  };
  EXPECT_EQ(finished_column_ids(defaults), (std::set<std::string>{"done", "canceled"}));
  EXPECT_TRUE(finished_column_ids({}).empty());

  // List order decides, not the id: u2 stands before u1 and wins. The backlog column in front is
  // passed over, and with no unstarted column there is no fallback to another kind.
  auto first = first_unstarted_column(
      {column("b", StateKind::Backlog), column("u2", StateKind::Unstarted), column("u1", StateKind::Unstarted)});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, "u2");
  EXPECT_FALSE(first_unstarted_column({column("s", StateKind::Started)}));
}

TEST(ListRoutines, TotalMinutes) {
  const Timestamp now = Timestamp::from_parts(1'000'000, 0);
  // An entry without an end is still running and is measured up to now.
  auto entry = [](std::int64_t start_s, std::uint32_t start_ns, std::optional<Timestamp> end) {
    TimeEntry e;
    e.started_at = Timestamp::from_parts(start_s, start_ns);
    e.ended_at = end;
    return e;
  };
  auto at = [](std::int64_t s, std::uint32_t ns = 0) { return Timestamp::from_parts(s, ns); };
  struct Case {
    const char* what;
    std::vector<TimeEntry> entries;
    std::int64_t minutes;
  };
  // Minutes are cut down per entry, before adding: 119, 3600 and 30 seconds give 1 + 60 + 0 = 61,
  // where the joint 3749 seconds would give 62. Fractions take part in the difference: 0.9 to 60.5
  // is 59.6 seconds, so 0 minutes, though the whole seconds alone differ by 60. An end before its
  // start adds 0 and takes nothing off.
  const Case cases[] = {
      {"59 seconds", {entry(0, 0, at(59))}, 0},
      {"61 seconds", {entry(0, 0, at(61))}, 1},
      {"59.6 seconds by the fractions", {entry(0, 900'000'000, at(60, 500'000'000))}, 0},
      {"exactly a minute", {entry(0, 500'000'000, at(60, 500'000'000))}, 1},
      {"running for 5 minutes", {entry(1'000'000 - 300, 0, std::nullopt)}, 5},
      {"backward", {entry(600, 0, at(0))}, 0},
      {"summed", {entry(0, 0, at(119)), entry(0, 0, at(3600)), entry(0, 0, at(30))}, 61},
  };
  for (const auto& c : cases) EXPECT_EQ(total_minutes(c.entries, now), c.minutes) << c.what;
}

TEST(ListRoutines, LookupsByKey) {
  const std::map<std::string, double> first{{"d1", 1.5}, {"d2", 2}, {"d3", 1}};
  const std::map<std::string, double> second{{"d2", 0.5}, {"d3", 4}, {"d4", 9}};
  // Only keys present in both maps survive, with their scores added: d2 is 2 + 0.5 and d3 is 1 +
  // 4. These sums are exact in binary, so plain equality works.
  EXPECT_EQ(common_scores(first, second), (std::map<std::string, double>{{"d2", 2.5}, {"d3", 5}}));
  const std::unordered_map<std::int64_t, float> a{{1, 1.0f}}, b{{2, 1.0f}};
  EXPECT_TRUE(common_scores(a, b).empty());

  std::map<std::string, FieldOp> ops{{"title", FieldOp{"title", json::Value("x"), {}}}};
  EXPECT_FALSE(links_field_op(ops));
  ops["links"] = FieldOp{"links", json::Value::array(), Hlc{5, 0, "d"}};
  auto links = links_field_op(ops);
  ASSERT_TRUE(links);
  EXPECT_EQ(links->at.wall, 5);

  // The first match counts, so "users" gives 1 and not 3. The same routine takes bare names and
  // structs with a name member.
  const std::vector<std::string_view> tables{"workspaces", "users", "teams", "users"};
  EXPECT_EQ(position_of_name(tables, "users"), 1u);
  EXPECT_EQ(position_of_name(tables, "Users"), std::nullopt);
  struct Named {
    std::string name;
  };
  const std::vector<Named> columns{{"id"}, {"title"}, {"number"}};
  EXPECT_EQ(position_of_name(columns, "number"), 2u);

  struct NoteAttachment {
    std::string id;
    std::string path;
  };
  const std::vector<NoteAttachment> notes{{"n1", "a.plm"}, {"n2", "b.plm"}, {"n2", "c.plm"}};
  auto found = attachment_with_id(notes, "n2");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, "b.plm");
  EXPECT_FALSE(attachment_with_id(notes, "N1"));
}

TEST(ListRoutines, LabelForTagClass) {
  auto label = [](const char* id, const char* name) { return Label{id, "w1", name, "#fff", std::nullopt}; };
  // A name matches as a whole after trimming and case folding. For "Bug" that passes over "Bugs"
  // and takes " bug ", which stands before "BUG".
  const std::vector<Label> labels{label("l1", "Bugs"), label("l2", " bug "), label("l3", "BUG")};
  struct Case {
    const char* tag;
    const char* id;  // nullptr: none
  };
  const Case cases[] = {
      {"Bug", "l2"},
      {"Improvement", nullptr},
  };
  for (const auto& c : cases) {
    auto found = label_for_tag_class(labels, c.tag);
    if (c.id) {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->id, c.id);
    } else {
      EXPECT_FALSE(found);
    }
  }
  // Only ASCII letters fold: a full-width B is another letter.
  EXPECT_FALSE(label_for_tag_class({label("l4", "\xEF\xBC\xA2ug")}, "Bug"));
}

TEST(ClassifierRoutines, NextKnownToken) {
  struct Vocabulary {
    std::map<std::string, std::uint32_t, std::less<>> index;
    std::optional<std::uint32_t> index_of(std::string_view t) const {
      auto it = index.find(t);
      return it == index.end() ? std::nullopt : std::optional(it->second);
    }
  };
  const Vocabulary vocabulary{{{"w:crash", 4}, {"#long", 9}, {"w:login", 2}}};
  const std::vector<std::pair<std::string, float>> tokens{
      {"w:the", 1.0f}, {"w:crash", 2.0f}, {"#long", 1.0f}, {"w:zzz", 1.0f}, {"w:login", 0.5f}};
  auto next = tokens.begin();
  std::size_t recognised = 0;
  // Each call resumes where the last one stopped, since the iterator and the counter are both
  // updated in place. "w:the" and "w:zzz" are skipped inside a call; an empty result means the end
  // was reached.
  std::vector<std::pair<std::uint32_t, float>> found;
  while (auto t = next_known_token(next, tokens.end(), vocabulary, recognised)) found.push_back(*t);
  EXPECT_EQ(found, (std::vector<std::pair<std::uint32_t, float>>{{4, 2.0f}, {9, 1.0f}, {2, 0.5f}}));
  EXPECT_EQ(recognised, 2u);  // the flag does not count
  EXPECT_EQ(next, tokens.end());
}

TEST(AssistantRoutines, Habits) {
  using routines_test::Habit;
  EXPECT_EQ(habit_by_name<Habit>("suggestStatus"), Habit::SuggestStatus);
  EXPECT_EQ(habit_by_name<Habit>("fileFindings"), Habit::FileFindings);
  EXPECT_EQ(habit_by_name<Habit>("checkfirst"), std::nullopt);
  EXPECT_EQ(habit_by_name<Habit>(""), std::nullopt);

  auto rule_line = [](Habit h) {
    return h == Habit::CheckFirst    ? "- Before starting work, look."
           : h == Habit::BranchNames ? "- Ask for branches."
                                     : "-";
  };
  const std::string file = "# Notes\n- Ask for branches.\n- Before starting work, look.\n";
  const Habit order[] = {Habit::CheckFirst, Habit::BranchNames};
  // The caller's order of habits decides, not the order of lines in the file: the branch line
  // comes first in the text, yet CheckFirst is found because it is asked for first.
  EXPECT_EQ(first_habit_in_text<Habit>(order, file, rule_line), Habit::CheckFirst);
  const Habit reversed[] = {Habit::BranchNames, Habit::CheckFirst};
  EXPECT_EQ(first_habit_in_text<Habit>(reversed, file, rule_line), Habit::BranchNames);
  EXPECT_EQ(first_habit_in_text<Habit>(order, "nothing here", rule_line), std::nullopt);
}

}  // namespace
}  // namespace wenlo
