/*
 * Checks the view filters against one fixed set of six tasks. Each row of the first table hands a
 * filter list to shown, which calls issue_matches_filters for task after task and keeps the ids
 * that pass; a second table checks lower_contains by itself. The rows lean on exact field values
 * in inputs, so a change to one task there can change the expected ids of many rows.
 */
#include "core/views/view_filters.hpp"

#include <gtest/gtest.h>

#include "view_fixtures.hpp"

namespace wenlo {
namespace {

using namespace testing;

// Six tasks, each standing out in a few fields.
ViewInputs inputs() {
  ViewInputs in;
  in.columns = {column("c1", "Todo", StateKind::Unstarted), column("c2", "Doing", StateKind::Started)};
  in.labels = {tag("l1", "bug"), tag("l2", "ui")};
  auto a = task("a", "c1");
  a.title = "Fix the LOGIN page";
  a.assignee_id = "u2";
  a.priority = Priority::High;
  a.due_date = at(0);
  auto b = task("b", "c2");
  b.description = "crash in the Login flow";
  b.project_id = "p1";
  b.parent_id = "a";
  b.due_date = at(kDay);
  // No column has the id "gone". The state filter still matches c by that id, but the state kind
  // row leaves c out because there is no column to take a kind from.
  auto c = task("c", "gone");
  c.title = "École fermée";
  c.priority = Priority::Urgent;
  c.creator_id = "u3";
  auto d = task("d", "c1");
  // The one archived task. It shares assignee u2 with a, so the row that joins Assignee and
  // Archived shows that archived tasks are let in without weakening the other filter.
  d.archived_at = at(0);
  d.assignee_id = "u2";
  auto e = task("e", "c2");
  e.team_id = "t2";
  e.cycle_id = "y1";
  e.milestone_id = "m1";
  auto f = task("f", "c1");
  f.due_date = at(-kDay);
  in.tasks = {a, b, c, d, e, f};
  in.labels_of_task["a"] = {"l2", "l1"};
  in.labels_of_task["b"] = {"l9"};
  return in;
}

std::vector<std::string> shown(const std::vector<Filter>& filters) {
  // The ids keep the order of in.tasks, so expected lists run from a to f.
  const auto in = inputs();
  std::vector<std::string> ids;
  for (const auto& t : in.tasks)
    if (issue_matches_filters(filters, in, t)) ids.push_back(t.id);
  return ids;
}

using Ids = std::vector<std::string>;
using None = std::optional<std::string>;

// None{} is an empty optional, and such an entry matches tasks whose field is unset: null plus
// "u9" gives b, c, e and f. In the due rows a is due at at(0), so a limit of at(0) leaves it out
// on both sides, while DueAfter at(-1) lets it in by one second. The undated c and e pass neither
// due filter.
TEST(ViewFilters, EachFieldAndTheirConjunction) {
  const struct {
    const char* name;
    std::vector<Filter> filters;
    Ids expected;
  } cases[] = {
      {"no filters: every unarchived task", {}, {"a", "b", "c", "e", "f"}},
      {"archived true lets both through", {filter::Archived{true}}, {"a", "b", "c", "d", "e", "f"}},
      {"archived false keeps archived out", {filter::Archived{false}}, {"a", "b", "c", "e", "f"}},
      {"archived true anywhere in the list", {filter::Assignee{{"u2"}}, filter::Archived{true}}, {"a", "d"}},
      {"empty state list passes nothing", {filter::State{}}, {}},
      {"empty label list passes nothing", {filter::Label{}}, {}},
      {"empty assignee list passes nothing", {filter::Assignee{}}, {}},
      {"state", {filter::State{{"c2", "gone"}}}, {"b", "c", "e"}},
      {"state kind needs a known column", {filter::StateKind{{"unstarted", "started"}}}, {"a", "b", "e", "f"}},
      {"state kind words are exact", {filter::StateKind{{"Started", "nonsense"}}}, {}},
      {"assignee with null", {filter::Assignee{{None{}, "u9"}}}, {"b", "c", "e", "f"}},
      {"creator", {filter::Creator{{"u3"}}}, {"c"}},
      {"priority words", {filter::Priority{{"urgent", "high"}}}, {"a", "c"}},
      {"label: any of the task's tags", {filter::Label{{"l1"}}}, {"a"}},
      {"label: a deleted tag id still matches", {filter::Label{{"l9"}}}, {"b"}},
      {"project with null", {filter::Project{{None{}}}}, {"a", "c", "e", "f"}},
      {"cycle", {filter::Cycle{{"y1"}}}, {"e"}},
      {"milestone", {filter::Milestone{{"m1"}}}, {"e"}},
      {"team", {filter::Team{{"t2"}}}, {"e"}},
      {"text of only spaces", {filter::Text{" \t\u3000 "}}, {"a", "b", "c", "e", "f"}},
      {"text in capitals finds title and description", {filter::Text{"  LOGIN "}}, {"a", "b"}},
      {"text lower-cases non-ASCII both ways", {filter::Text{"ÉCOLE"}}, {"c"}},
      {"text not found", {filter::Text{"logout"}}, {}},
      {"due before is strict", {filter::DueBefore{at(0)}}, {"f"}},
      {"due after is strict", {filter::DueAfter{at(0)}}, {"b"}},
      {"due after compares the whole instant", {filter::DueAfter{at(-1)}}, {"a", "b"}},
      {"has parent", {filter::HasParent{true}}, {"b"}},
      {"has no parent", {filter::HasParent{false}}, {"a", "c", "e", "f"}},
      {"filters are joined by AND", {filter::State{{"c1", "c2"}}, filter::Text{"login"}, filter::HasParent{false}},
       {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.filters), c.expected) << c.name;
}

TEST(ViewFilters, LowerContains) {
  // The dotted capital İ lower-cases to an i followed by a combining dot, two code points, so its
  // query carries that dot too. "abab" with "bac" matches two characters before it fails.
  const struct {
    const char* text;
    const char* query;
    bool expected;
  } cases[] = {
      {"Hello World", "o w", true},  {"Hello", "hello!", false}, {"", "", true},
      {"abc", "", true},             {"ABC", "bc", true},        {"ÀBC über", "über", true},
      {"STRASSE", "strasse", true},  {"İstanbul", "i̇st", true},  {"abab", "bac", false},
  };
  for (const auto& c : cases) EXPECT_EQ(lower_contains(c.text, c.query), c.expected) << c.text << " / " << c.query;
}

}  // namespace
}  // namespace wenlo
